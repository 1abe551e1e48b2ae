#include "Textloom/Quotes.h"

#include <string_view>

namespace Textloom {
namespace {

// True when Text opens and closes with the same quote character.
template <class TChar>
bool Enclosed(std::basic_string_view<TChar> Text) {
  if (Text.empty()) return false;
  const TChar First = Text.front();
  return (First == TChar('"') || First == TChar('\'')) && Text.back() == First;
}

template <class TChar>
std::basic_string_view<TChar> Inside(std::basic_string_view<TChar> Text) {
  // One character alone is its own first and last: nothing remains.
  return Text.size() < 2 ? std::basic_string_view<TChar>() : Text.substr(1, Text.size() - 2);
}

}  // namespace

UnicodeString RemoveQuotes(const UnicodeString& Text) {
  const std::u16string_view View = Text;
  return Enclosed(View) ? UnicodeString(Inside(View)) : Text;
}

Bytewell::AnsiString RemoveQuotes(const Bytewell::AnsiString& Text) {
  const std::string_view View = Text.View();
  return Enclosed(View) ? Bytewell::AnsiString(Inside(View)) : Text;
}

}  // namespace Textloom
