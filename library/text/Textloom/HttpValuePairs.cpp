#include "Textloom/HttpValuePairs.h"

#include <exception>
#include <string>
#include <string_view>

#include "Platform/Exception.h"
#include "Textloom/PercentEscapes.h"
#include "Textloom/WidenBytes.h"

namespace Textloom {
namespace {

constexpr std::string_view PairOpener = "&#38;";
constexpr std::string_view PairSeparator = "&#61;";

void AppendReference(UnicodeString& Out, WideChar C) {
  Out += u"%26%23";
  for (const char Digit : std::to_string(static_cast<unsigned>(C))) {
    Out += static_cast<WideChar>(Digit);
  }
  Out += u"%3B";
}

// The characters a reference or its "%26%23" start would be written with.
bool WrittenAsReference(WideChar C) { return C >= 255; }

UnicodeString EscapedValue(const UnicodeString& Value) {
  UnicodeString Result;
  Result.reserve(Value.size());
  for (std::size_t I = 0; I < Value.size(); ++I) {
    const WideChar C = Value[I];
    if (WrittenAsReference(C)) {
      AppendReference(Result, C);
      continue;
    }
    switch (C) {
      case u'&': {
        // The reader takes "%26%23" as the start of a reference and "%26%26" as two
        // ampersands, so a plain "%26" must not stand before a '#' or before a '&' or a
        // character that is itself written as a reference.
        const WideChar Next = I + 1 < Value.size() ? Value[I + 1] : 0;
        if (Next == u'#' || Next == u'&' || WrittenAsReference(Next)) {
          AppendReference(Result, C);
        } else {
          Result += u"%26";
        }
        break;
      }
      case u'%':
        Result += u"%25";
        break;
      case u'+':
        Result += u"%2B";
        break;
      case u'#':
        Result += u"%23";
        break;
      case u';':
        Result += u"%3B";
        break;
      case 0:
        // The reader stops at a byte 0; escaped, it travels like any other byte.
        Result += u"%00";
        break;
      default:
        Result += C;
    }
  }
  return Result;
}

// Where Name + "=" first stands at the start of a pair: at the start of Text, or right after
// '&', '?' or the opener. Anywhere else it would be the end of a longer name ("velocity=5"
// for "city") and its value another field's.
std::size_t FindPlainPair(std::string_view Pair, std::string_view Text) {
  for (std::size_t At = Text.find(Pair); At != std::string_view::npos;
       At = Text.find(Pair, At + 1)) {
    if (At == 0 || Text[At - 1] == '&' || Text[At - 1] == '?') return At;
    if (At >= PairOpener.size() &&
        Text.substr(At - PairOpener.size(), PairOpener.size()) == PairOpener) {
      return At;
    }
  }
  return std::string_view::npos;
}

// The value bytes of the pair named Name in Text; empty when there is none.
std::string_view FindValue(std::string_view Name, std::string_view Text) {
  const std::string First =
      std::string(PairOpener) + std::string(Name) + std::string(PairSeparator);
  const std::string Second = "&" + std::string(Name) + "=";
  const std::string Third = std::string(Name) + "=";
  std::size_t Start = std::string_view::npos;
  std::string_view ValueEnd;
  if (const std::size_t At = Text.find(First); At != std::string_view::npos) {
    Start = At + First.size();
    ValueEnd = PairOpener;
  } else if (const std::size_t At2 = Text.find(Second); At2 != std::string_view::npos) {
    Start = At2 + Second.size();
    ValueEnd = "&";
  } else if (const std::size_t At3 = FindPlainPair(Third, Text); At3 != std::string_view::npos) {
    Start = At3 + Third.size();
    const std::size_t Opener = Text.find(PairOpener);
    ValueEnd =
        (Opener == std::string_view::npos || Opener <= 1) ? std::string_view("&") : PairOpener;
  }
  if (Start == std::string_view::npos || Start >= Text.size()) return std::string_view();
  std::size_t End = Text.find(ValueEnd, Start);
  if (End == std::string_view::npos) End = Text.size();
  return Text.substr(Start, End - Start);
}

}  // namespace

UnicodeString GenerateHTTPTextValuePair(const UnicodeString& Name, const UnicodeString& Value) {
  const UnicodeString Opener = WidenBytes(PairOpener);
  if (Name.empty()) return Opener;
  return Opener + Name + WidenBytes(PairSeparator) + EscapedValue(Value);
}

AnsiString CreateHTTPTextValuePair(const AnsiString& Name, const AnsiString& Value) {
  return AnsiString(GenerateHTTPTextValuePair(Name.ASString(), Value.ASString()));
}

UnicodeString RecoverHTTPTextValuePair(const AnsiString& Name, const AnsiString& Text) {
  try {
    if (Text.IsEmpty() || Name.Length() < 3) return UnicodeString();
    const std::string_view Value = FindValue(Name.View(), Text.View());
    if (Value.empty() || Value.size() > static_cast<std::size_t>(MaxHTTPValueLength)) {
      return UnicodeString();
    }
    return RecoverPostValue(AnsiString(Value));
  } catch (const std::exception& E) {
    throw Platform::Exception("RecoverHTTPTextValuePair error <" +
                              Platform::UnicodeToUtf8(Name.ASString()) + ">   " + E.what());
  }
}

}  // namespace Textloom
