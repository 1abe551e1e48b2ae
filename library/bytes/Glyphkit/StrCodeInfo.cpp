#include "Glyphkit/StrCodeInfo.h"

#include <limits>

namespace Glyphkit {
namespace {

std::int32_t Clamped(std::size_t Length) {
  constexpr auto Max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(Length > Max ? Max : Length);
}

}  // namespace

StrCodeInfoRec StrCodeInfo(const AnsiString& S) {
  if (S.GetLength() == 0) return NullStrCodeInfo;
  return {CP_ACP, 1, 1, Clamped(static_cast<std::size_t>(S.GetLength()))};
}

StrCodeInfoRec StrCodeInfo(const UnicodeString& S) {
  if (S.empty()) return NullStrCodeInfo;
  // The text type keeps no count of its holders: every UnicodeString owns its characters.
  return {CP_UTF16, 2, 1, Clamped(S.size())};
}

}  // namespace Glyphkit
