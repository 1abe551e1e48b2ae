#include "Pickwell/TokenRoutines.h"

#include <string_view>

namespace Pickwell {
namespace {

// The trim of the run-time layer's text routines, on bytes: codes 0 to 32 at either end.
std::string_view Trimmed(std::string_view Bytes) {
  std::size_t First = 0;
  std::size_t Last = Bytes.size();
  while (First < Last && static_cast<unsigned char>(Bytes[First]) <= 32) ++First;
  while (Last > First && static_cast<unsigned char>(Bytes[Last - 1]) <= 32) --Last;
  return Bytes.substr(First, Last - First);
}

}  // namespace

AnsiString GetTokenMk3(AnsiString& S, const AnsiString& Separators, const AnsiString& StopChars) {
  const std::string_view Bytes = S.View();
  const std::string_view Seps = Separators.View();
  const std::string_view Stops = StopChars.View();
  std::size_t TokenEnd = 0;   // bytes that make the token
  std::size_t RestStart = 0;  // bytes taken off S
  while (RestStart < Bytes.size()) {
    const char C = Bytes[RestStart];
    if (Stops.find(C) != std::string_view::npos) break;
    ++RestStart;
    if (Seps.find(C) != std::string_view::npos) break;
    TokenEnd = RestStart;
  }
  // Both views point into S's buffer: build the results before S is replaced.
  AnsiString Token(Trimmed(Bytes.substr(0, TokenEnd)));
  AnsiString Rest(Trimmed(Bytes.substr(RestStart)));
  S = Rest;
  return Token;
}

PAnsiChar AnsiLastChar(const AnsiString& S) {
  if (S.GetLength() == 0) return nullptr;
  return PAnsiChar(S) + (S.GetLength() - 1);
}

}  // namespace Pickwell
