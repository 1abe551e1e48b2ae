#include "KVProcCl/CommandLine.h"

namespace KVProcCl {
namespace {

bool IsBlank(char16_t C) { return C == u' ' || C == u'\t'; }

// Reads the program name from Line at I, as the run-time does: quotes toggle, nothing escapes.
UnicodeString ReadProgramName(const UnicodeString& Line, std::size_t& I) {
  UnicodeString Word;
  bool Quoted = false;
  for (; I < Line.size() && (Quoted || !IsBlank(Line[I])); ++I) {
    if (Line[I] == u'"') {
      Quoted = !Quoted;
    } else {
      Word += Line[I];
    }
  }
  return Word;
}

UnicodeString ReadArgument(const UnicodeString& Line, std::size_t& I) {
  UnicodeString Word;
  bool Quoted = false;
  // Backslashes are counted before anything is written, since their meaning depends on the
  // character after the run. Four before a quote give two and the quote toggles; three give one
  // and a literal quote.
  while (I < Line.size() && (Quoted || !IsBlank(Line[I]))) {
    std::size_t Backslashes = 0;
    while (I < Line.size() && Line[I] == u'\\') {
      ++Backslashes;
      ++I;
    }
    if (I < Line.size() && Line[I] == u'"') {
      Word.append(Backslashes / 2, u'\\');
      if (Backslashes % 2 == 1) {
        Word += u'"';
        ++I;
      } else if (Quoted && I + 1 < Line.size() && Line[I + 1] == u'"') {
        Word += u'"';
        I += 2;
      } else {
        Quoted = !Quoted;
        ++I;
      }
    } else {
      Word.append(Backslashes, u'\\');
      // The run of backslashes may have stopped at the end or at an unquoted blank, so both are
      // tested again; the blank must stay unread to end the argument.
      if (I < Line.size() && (Quoted || !IsBlank(Line[I]))) Word += Line[I++];
    }
  }
  return Word;
}

UnicodeString QuoteArgument(const UnicodeString& Argument) {
  // An empty argument needs quotes, or it would vanish between blanks. Backslashes alone need
  // none, as they are literal unless a quote follows.
  if (!Argument.empty() && Argument.find_first_of(u" \t\"") == UnicodeString::npos) {
    return Argument;
  }
  UnicodeString Result = u"\"";
  std::size_t Backslashes = 0;
  for (char16_t C : Argument) {
    if (C == u'\\') {
      ++Backslashes;
      continue;
    }
    // Backslashes before a quote double, and the quote itself gets one of its own.
    if (C == u'"') Backslashes = Backslashes * 2 + 1;
    Result.append(Backslashes, u'\\');
    Backslashes = 0;
    Result += C;
  }
  // Backslashes before the closing quote double, or they would escape it.
  Result.append(Backslashes * 2, u'\\');
  return Result + u"\"";
}

}  // namespace

std::vector<UnicodeString> SplitCommandLine(const UnicodeString& CommandLine) {
  std::vector<UnicodeString> Arguments;
  std::size_t I = 0;
  while (I < CommandLine.size() && IsBlank(CommandLine[I])) ++I;
  if (I == CommandLine.size()) return Arguments;
  Arguments.push_back(ReadProgramName(CommandLine, I));
  for (;;) {
    while (I < CommandLine.size() && IsBlank(CommandLine[I])) ++I;
    if (I == CommandLine.size()) break;
    Arguments.push_back(ReadArgument(CommandLine, I));
  }
  return Arguments;
}

UnicodeString QuoteCommandLine(const std::vector<UnicodeString>& Arguments) {
  UnicodeString Result;
  for (std::size_t N = 0; N < Arguments.size(); ++N) {
    if (N > 0) {
      Result += u' ';
      Result += QuoteArgument(Arguments[N]);
      continue;
    }
    UnicodeString Program;
    for (char16_t C : Arguments[0]) {
      if (C != u'"') Program += C;
    }
    // Backslashes are not doubled here, unlike in QuoteArgument, because ReadProgramName takes
    // them literally even before the closing quote.
    const bool Plain = !Program.empty() && Program.find_first_of(u" \t") == UnicodeString::npos;
    Result += Plain ? Program : u"\"" + Program + u"\"";
  }
  return Result;
}

}  // namespace KVProcCl
