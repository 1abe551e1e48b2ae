#include "Textloom/NameParts.h"

#include "Textloom/Fields.h"
#include "Textloom/PWideChar.h"
#include "Textloom/Titles.h"

namespace Textloom {
namespace {

bool IsInitial(const UnicodeString& Word) {
  return Word.size() == 1 || (Word.size() == 2 && (Word[1] == u',' || Word[1] == u'.'));
}

}  // namespace

void ReConstructName(const UnicodeString& Name, WideChar& Initial, UnicodeString& Title,
                     UnicodeString& GivenName, UnicodeString& FamilyName) {
  if (Name.empty()) return;
  const UnicodeString U = Platform::UpperCase(Platform::Trim(Name));
  PWideChar P = U.c_str();
  UnicodeString Word = FieldSep(P, u' ');
  const int Row = HonerificIndex(Word, false);
  if (Row >= 0) {
    Title = CNameHonerificArray[Row];
    Word = FieldSep(P, u' ');
  } else {
    Title.clear();
    P = U.c_str();
  }

  if (IsInitial(Word)) {
    Initial = Word[0];
  } else {
    Initial = u' ';
    // After a title the cursor stands behind the word, and a word with nothing behind it is
    // the family name; without a title it stands at the start, so only a one-word name is
    // kept out of the given name.
    if (P != nullptr && UnicodeString(P) != Word) GivenName = Word;
  }

  const std::size_t LastBlank = U.rfind(u' ');
  FamilyName = LastBlank == UnicodeString::npos ? U : U.substr(LastBlank + 1);
}

void ReConstructName(const Bytewell::AnsiString& Name, Bytewell::AnsiChar& Initial,
                     Bytewell::AnsiString& Title, Bytewell::AnsiString& GivenName,
                     Bytewell::AnsiString& FamilyName) {
  WideChar InitialChar = Initial.AsWideChar();
  UnicodeString TitleText = Title.ASString();
  UnicodeString GivenText = GivenName.ASString();
  UnicodeString FamilyText = FamilyName.ASString();
  ReConstructName(Name.ASString(), InitialChar, TitleText, GivenText, FamilyText);
  // Every output comes from the bytes of the name or from the outputs' own bytes, so each
  // converts back one for one.
  Initial = Bytewell::AnsiChar(InitialChar);
  Title = Bytewell::AnsiString(TitleText);
  GivenName = Bytewell::AnsiString(GivenText);
  FamilyName = Bytewell::AnsiString(FamilyText);
}

}  // namespace Textloom
