#include "Textloom/HtmlFromText.h"

#include <string>
#include <string_view>

#include "Textloom/CharClasses.h"

namespace Textloom {
namespace {

void AppendReference(std::string& Out, WideChar C) {
  Out += "&#";
  Out += std::to_string(static_cast<unsigned>(C));
  Out += ';';
}

// Each character as itself when Keep says so, else as a reference.
template <class TKeep>
AnsiString Referenced(const UnicodeString& Text, TKeep Keep) {
  std::string Result;
  Result.reserve(Text.size());
  for (const WideChar C : Text) {
    if (Keep(C)) {
      Result += static_cast<char>(C);
    } else {
      AppendReference(Result, C);
    }
  }
  return AnsiString(std::string_view(Result));
}

}  // namespace

AnsiString GenerateSpecialHTMLChars(const UnicodeString& Text) {
  std::string Result;
  Result.reserve(Text.size());
  // Set right after a line-end character wrote "<BR>": the next line-end character is the
  // second half of the same line end.
  bool AfterBreak = false;
  for (const WideChar C : Text) {
    if (C == 13 || C == 10) {
      if (!AfterBreak) Result += "<BR>";
      AfterBreak = !AfterBreak;
      continue;
    }
    AfterBreak = false;
    if (C == ' ' || C == '.' || IsAlphaNumericCode(C)) {
      Result += static_cast<char>(C);
    } else {
      AppendReference(Result, C);
    }
  }
  return AnsiString(std::string_view(Result));
}

AnsiString HtmlFrmWideChar(const UnicodeString& Text) {
  return Referenced(Text, [](WideChar C) { return C < 255; });
}

AnsiString HtmlChars(const UnicodeString& Text) {
  return Referenced(Text, [](WideChar C) {
    return C == 32 || C == 33 || (C >= 39 && C <= 63) || (C >= 65 && C <= 95) ||
           (C >= 97 && C <= 122);
  });
}

}  // namespace Textloom
