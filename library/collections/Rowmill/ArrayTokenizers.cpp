#include "Rowmill/ArrayTokenizers.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Bytewell/ByteText.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"
#include "Textloom/Brackets.h"
#include "Textloom/CharClasses.h"
#include "Textloom/CharFilters.h"
#include "Textloom/CharSet.h"
#include "Textloom/Fields.h"

namespace Rowmill {
namespace {

using Bytewell::PAnsiChar;
using Platform::UnicodeString;
using Textloom::PWideChar;

// One way to read and move both kinds of cursor over both kinds of text, so that each
// tokenizer is written once. A byte cursor keeps its string's buffer and reads 0 outside it;
// a UTF-16 cursor points into the caller's text, which outlives the routine.
template <class TText>
struct TTextCursor;

template <>
struct TTextCursor<AnsiString> {
  using TCursor = PAnsiChar;
  using TChar = AnsiChar;
  static TCursor Start(const AnsiString& Text) { return PAnsiChar(Text); }
  static std::uint32_t CodeAt(const TCursor& P, std::int64_t Offset) {
    return P.GetData(Offset).FData;
  }
  static bool IsNil(const TCursor& P) { return P.IsNil(); }
  static bool IsEmpty(const AnsiString& S) { return S.IsEmpty(); }
  static std::int64_t LengthOf(const AnsiString& S) { return S.GetLength(); }
  static std::uint32_t CodeOf(const AnsiString& S, std::int64_t Index) {
    return S.GetData(static_cast<int>(Index)).FData;
  }
  static AnsiString TextAt(const TCursor& P, std::int64_t Count) {
    return Bytewell::Copy(P, 0, static_cast<int>(Count));
  }
  static AnsiString Field(TCursor& P, TChar Separator) { return Textloom::FieldSep(P, Separator); }
  static AnsiString UpToSeparator(TCursor& P, const AnsiString& Separator) {
    return Textloom::SepStrg(P, Separator);
  }
  static AnsiString Trimmed(const AnsiString& S) {
    return AnsiString(Platform::Trim(S.UnCompressedToUnicode()));
  }
  // The separator text loop of the byte form ends when no byte is left at the cursor.
  static bool TextRemains(const TCursor& P) { return !P.IsNil() && CodeAt(P, 0) != 0; }
};

template <>
struct TTextCursor<UnicodeString> {
  using TCursor = PWideChar;
  using TChar = char16_t;
  static TCursor Start(const UnicodeString& Text) { return Text.c_str(); }
  static std::uint32_t CodeAt(TCursor P, std::int64_t Offset) { return P[Offset]; }
  static bool IsNil(TCursor P) { return P == nullptr; }
  static bool IsEmpty(const UnicodeString& S) { return S.empty(); }
  static std::int64_t LengthOf(const UnicodeString& S) {
    return static_cast<std::int64_t>(S.size());
  }
  static std::uint32_t CodeOf(const UnicodeString& S, std::int64_t Index) {
    return S[static_cast<std::size_t>(Index)];
  }
  static UnicodeString TextAt(TCursor P, std::int64_t Count) {
    return UnicodeString(P, static_cast<std::size_t>(Count));
  }
  static UnicodeString Field(TCursor& P, TChar Separator) {
    return Textloom::FieldSep(P, Separator);
  }
  static UnicodeString UpToSeparator(TCursor& P, const UnicodeString& Separator) {
    return Textloom::SepStrg(P, Separator);
  }
  static UnicodeString Trimmed(const UnicodeString& S) { return Platform::Trim(S); }
  // The UTF-16 separator reader sets the cursor to nil when a separator ends the text, and
  // the loop runs until it does: after a quoted field that is followed by a final separator
  // the cursor stands on the terminator and one more, empty, field is read.
  static bool TextRemains(TCursor P) { return P != nullptr; }
};

// The partner of an opening character of quoted mode, or 0 when the character opens nothing.
std::uint32_t Partner(std::uint32_t Code) {
  switch (Code) {
    case '"':
      return '"';
    case '\'':
      return '\'';
    case '(':
      return ')';
    case '<':
      return '>';
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      return 0;
  }
}

// Offset from P of the first partner of the opening character at P, -1 when the text ends
// first.
template <class TCursorOps, class TCursor>
std::int64_t PartnerOffset(const TCursor& P) {
  const std::uint32_t Closing = Partner(TCursorOps::CodeAt(P, 0));
  for (std::int64_t I = 1;; ++I) {
    const std::uint32_t Code = TCursorOps::CodeAt(P, I);
    if (Code == 0) return -1;
    if (Code == Closing) return I;
  }
}

// The kept elements of a tokenizer, with the original's "store, then maybe take back" rule.
template <class TText>
struct TCollector {
  std::vector<TText> Items;
  void Store(const TText& Item, bool Keep) {
    Items.push_back(Item);
    if (!Keep) Items.pop_back();
  }
  TSharedArray<TText> Result() { return TSharedArray<TText>(std::move(Items)); }
};

template <class TText>
TSharedArray<TText> SplitAtChar(const TText& Text, typename TTextCursor<TText>::TChar Separator,
                                bool Quoted, bool Trim, bool SkipBlank) {
  using Ops = TTextCursor<TText>;
  if (Ops::IsEmpty(Text)) return {};
  const std::uint32_t Sep = static_cast<std::uint32_t>(Separator);
  TCollector<TText> Fields;
  auto Store = [&](const TText& Field) {
    const TText Stored = Trim ? Ops::Trimmed(Field) : Field;
    Fields.Store(Stored, !(SkipBlank && Ops::IsEmpty(Stored)));
  };
  typename Ops::TCursor P = Ops::Start(Text);
  if (Sep == 0) {
    // The field reader treats a separator of code 0 as "nothing to read" and would leave the
    // cursor where it is for ever; no such separator can stand inside zero-terminated text, so
    // the whole text is the one field.
    std::int64_t Length = 0;
    while (Ops::CodeAt(P, Length) != 0) ++Length;
    Store(Ops::TextAt(P, Length));
    return Fields.Result();
  }
  while (!Ops::IsNil(P)) {
    const std::uint32_t Code = Ops::CodeAt(P, 0);
    if (Code == Sep) {
      // The field reader would skip this separator, losing the empty field before it.
      Store(TText());
      P += 1;
      continue;
    }
    if (Quoted && Partner(Code) != 0) {
      const std::int64_t Closing = PartnerOffset<Ops>(P);
      if (Closing > 0) {
        const std::uint32_t After = Ops::CodeAt(P, Closing + 1);
        if (After == Sep || After == 0) {
          Store(Closing > 1 ? Ops::TextAt(P + 1, Closing - 1) : TText());
          if (After == 0)
            P = typename Ops::TCursor();
          else
            P += Closing + 2;
          continue;
        }
      }
    }
    Store(Ops::Field(P, Separator));
  }
  return Fields.Result();
}

template <class TText>
TSharedArray<TText> SplitAtText(const TText& Text, const TText& Separator, bool Quoted, bool Trim,
                                bool SkipBlank) {
  using Ops = TTextCursor<TText>;
  if (Ops::IsEmpty(Text)) return {};
  if (Ops::IsEmpty(Separator)) return TSharedArray<TText>{Text};
  TCollector<TText> Fields;
  const std::int64_t SepLength = Ops::LengthOf(Separator);
  typename Ops::TCursor P = Ops::Start(Text);
  while (Ops::TextRemains(P)) {
    TText Field;
    bool Read = false;
    if (Quoted && Partner(Ops::CodeAt(P, 0)) != 0) {
      const std::int64_t Closing = PartnerOffset<Ops>(P);
      if (Closing > 0) {
        const bool Last = Ops::CodeAt(P, Closing + 1) == 0;
        bool SeparatorFollows = !Last;
        // Stops at the terminator, which matches no separator character (not even a 0 one).
        for (std::int64_t I = 0; SeparatorFollows && I < SepLength; ++I) {
          const std::uint32_t Code = Ops::CodeAt(P, Closing + 1 + I);
          SeparatorFollows = Code != 0 && Code == Ops::CodeOf(Separator, I);
        }
        if (Last || SeparatorFollows) {
          Field = Closing > 1 ? Ops::TextAt(P + 1, Closing - 1) : TText();
          if (Last)
            P = typename Ops::TCursor();
          else
            P += Closing + 1 + SepLength;
          Read = true;
        }
      }
    }
    if (!Read) Field = Ops::UpToSeparator(P, Separator);
    if (Trim) Field = Ops::Trimmed(Field);
    // Empty fields at the start never count; later ones only without SkipBlank.
    Fields.Store(Field, !(Ops::IsEmpty(Field) && (SkipBlank || Fields.Items.empty())));
  }
  return Fields.Result();
}

// Character classes of the alphanumeric split.
enum : int { ClassOther = 0, ClassLetter = 1, ClassDigit = 2 };

int GetFlag(std::uint8_t Code, bool SignsAsDigits, bool DollarAsDigit) {
  if (Textloom::IsDigitCode(Code)) return ClassDigit;
  if (SignsAsDigits && (Code == '+' || Code == '-')) return ClassDigit;
  if (DollarAsDigit && Code == '$') return ClassDigit;
  if (Textloom::IsLetterCode(Code)) return ClassLetter;
  return ClassOther;
}

// A boundary lies between two characters whose classes differ, except that without SplitAll
// a change between letter and other is none; a change to or from a digit always is.
bool UnMatchedFlags(int Before, int After, bool SplitAll) {
  if (Before == After) return false;
  return SplitAll || Before == ClassDigit || After == ClassDigit;
}

TArrayOfAnsiStrings SplitClasses(const AnsiString& Text, bool SplitAll, bool SignsAsDigits,
                                 bool DollarAsDigit) {
  const std::string_view Bytes = Text.View();
  if (Bytes.empty()) return {};
  std::vector<AnsiString> Pieces;
  std::size_t PieceStart = 0;
  int Current = GetFlag(static_cast<std::uint8_t>(Bytes[0]), SignsAsDigits, DollarAsDigit);
  for (std::size_t I = 1; I < Bytes.size(); ++I) {
    const int Next = GetFlag(static_cast<std::uint8_t>(Bytes[I]), SignsAsDigits, DollarAsDigit);
    if (UnMatchedFlags(Current, Next, SplitAll)) {
      Pieces.emplace_back(Bytes.substr(PieceStart, I - PieceStart));
      PieceStart = I;
    }
    Current = Next;
  }
  Pieces.emplace_back(Bytes.substr(PieceStart));
  return TArrayOfAnsiStrings(std::move(Pieces));
}

TArrayOfUnicodeStrings AsUnicode(const TArrayOfAnsiStrings& Pieces) {
  std::vector<UnicodeString> Result;
  Result.reserve(static_cast<std::size_t>(Pieces.Length()));
  for (const AnsiString& Piece : Pieces) Result.push_back(Piece.UnCompressedToUnicode());
  return TArrayOfUnicodeStrings(std::move(Result));
}

template <class TRow, class TSplit>
TSharedArray<TRow> SplitList(const Platform::TStrings* List, TSplit Split) {
  if (List == nullptr || List->GetCount() == 0) return {};
  std::vector<TRow> Rows;
  Rows.reserve(static_cast<std::size_t>(List->GetCount()));
  for (int I = 0; I < List->GetCount(); ++I) Rows.push_back(Split(List->Get(I)));
  return TSharedArray<TRow>(std::move(Rows));
}

}  // namespace

TArrayOfAnsiStrings GetArrayFromString(const AnsiString& Text, AnsiChar Separator, bool Quoted,
                                       bool Trim, bool SkipBlank) {
  return SplitAtChar(Text, Separator, Quoted, Trim, SkipBlank);
}
TArrayOfUnicodeStrings GetArrayFromString(const std::u16string& Text, char16_t Separator,
                                          bool Quoted, bool Trim, bool SkipBlank) {
  return SplitAtChar(Text, Separator, Quoted, Trim, SkipBlank);
}
TArrayOfAnsiStrings GetAnsiArrayFromString(const AnsiString& Text, AnsiChar Separator, bool Quoted,
                                           bool Trim, bool SkipBlank) {
  return GetArrayFromString(Text, Separator, Quoted, Trim, SkipBlank);
}

TArrayOfAnsiStrings GetArrayStrSepString(const AnsiString& Text, const AnsiString& Separator,
                                         bool Quoted, bool Trim, bool SkipBlank) {
  return SplitAtText(Text, Separator, Quoted, Trim, SkipBlank);
}
TArrayOfUnicodeStrings GetArrayStrSepString(const std::u16string& Text,
                                            const std::u16string& Separator, bool Quoted, bool Trim,
                                            bool SkipBlank) {
  return SplitAtText(Text, Separator, Quoted, Trim, SkipBlank);
}

TArrayOfAnsiStrings GetArrayBracketSepString(const AnsiString& Text) {
  if (Text.IsEmpty()) return {};
  // Quotes survive at the ends of a run; blanks, brackets and other punctuation go.
  static const Textloom::TSysCharSet KeepQuotes{'"', '\''};
  std::vector<AnsiString> Pieces;
  PAnsiChar P(Text);
  int Consumed = 0;  // characters the cursor has passed
  while (!P.IsNil()) {
    const PAnsiChar Before = P;
    AnsiString Group = Textloom::ExtractNextBracket(P, false);
    AnsiString Run;
    const int From = std::max(Consumed, 1);
    if (Group.IsEmpty()) {
      Run = Bytewell::Copy(Text, From, Text.GetLength());
    } else {
      // The run is measured up to the first place the group's content occurs in the whole
      // text, which is the group itself unless the same text stands earlier.
      const int Count = Bytewell::Pos(Group, Text) - 1 - Consumed;
      if (Count > 0) Run = Bytewell::Copy(Text, From, Count);
    }
    Run = AnsiString(Textloom::TrimWthAll(Run.UnCompressedToUnicode(), KeepQuotes));
    Group = AnsiString(Platform::Trim(Group.UnCompressedToUnicode()));
    if (!P.IsNil()) Consumed += static_cast<int>(P - Before);
    if (!Run.IsEmpty()) Pieces.push_back(Run);
    if (!Group.IsEmpty()) Pieces.push_back(Group);
  }
  return TArrayOfAnsiStrings(std::move(Pieces));
}

TArrayOfAnsiStrings GetArrayFromAlphaNumericString(const AnsiString& Text, bool SplitAll,
                                                   bool SignsAsDigits, bool DollarAsDigit) {
  return SplitClasses(Text, SplitAll, SignsAsDigits, DollarAsDigit);
}
TArrayOfUnicodeStrings GetArrayFromAlphaNumericString(const std::u16string& Text, bool SplitAll,
                                                      bool SignsAsDigits, bool DollarAsDigit) {
  return AsUnicode(SplitClasses(AnsiString(Text), SplitAll, SignsAsDigits, DollarAsDigit));
}

TTwoDArrayOfAnsiString GetAnsiArrayFromAlphaNumericStringList(const Platform::TStrings* List,
                                                              bool SplitAll, bool SignsAsDigits,
                                                              bool DollarAsDigit) {
  return SplitList<TArrayOfAnsiStrings>(List, [&](const UnicodeString& S) {
    return SplitClasses(AnsiString(S), SplitAll, SignsAsDigits, DollarAsDigit);
  });
}
TTwoDArrayOfUnicodeString GetUnicodeArrayFromAlphaNumericStringList(const Platform::TStrings* List,
                                                                    bool SplitAll,
                                                                    bool SignsAsDigits,
                                                                    bool DollarAsDigit) {
  return SplitList<TArrayOfUnicodeStrings>(List, [&](const UnicodeString& S) {
    return GetArrayFromAlphaNumericString(S, SplitAll, SignsAsDigits, DollarAsDigit);
  });
}

}  // namespace Rowmill
