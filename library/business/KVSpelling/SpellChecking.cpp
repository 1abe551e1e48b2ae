/*
 * Finds the words of a text that need a spelling check and passes them to a callback that judges
 * them. WordsToCheck cuts the text at white space and drops whole pieces that are addresses or
 * abbreviations; AddWordsOfPiece cuts the others into words, and PassesUnchecked drops words by
 * their digits and capitals. Results are positions in UTF-16 units within the whole text, and no
 * state is kept between calls.
 */
#include "KVSpelling/SpellChecking.h"

namespace KVSpelling {

namespace {

bool IsSpace(char16_t C) {
  return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f' || C == u'\v' ||
         C == 0x00A0 || C == 0x2028 || C == 0x2029;
}

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

bool IsUpper(char16_t C) {
  // The second range holds the Latin-1 capitals; 0x00D7, the multiplication sign, lies among them
  // but is no letter. IsLower leaves out the division sign, 0x00F7, in the same way.
  return (C >= u'A' && C <= u'Z') || (C >= 0x00C0 && C <= 0x00DE && C != 0x00D7);
}

bool IsLower(char16_t C) {
  return (C >= u'a' && C <= u'z') || (C >= 0x00DF && C <= 0x00FF && C != 0x00F7);
}

// Letters of other scripts count as letters too: they are checked, never split.
bool IsLetter(char16_t C) { return IsUpper(C) || IsLower(C) || C >= 0x0100; }

bool IsWordChar(char16_t C) { return IsLetter(C) || IsDigit(C); }

bool IsApostrophe(char16_t C) { return C == u'\'' || C == 0x2019; }

// Only Text is lowered, and only A to Z, so Prefix has to be given in lower case.
bool StartsWithNoCase(std::u16string_view Text, std::u16string_view Prefix) {
  if (Text.size() < Prefix.size()) return false;
  for (std::size_t I = 0; I < Prefix.size(); ++I) {
    char16_t C = Text[I];
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C - u'A' + u'a');
    if (C != Prefix[I]) return false;
  }
  return true;
}

bool IsInternetAddress(std::u16string_view Piece) {
  return Piece.find(u'@') != Piece.npos || Piece.find(u"://") != Piece.npos ||
         StartsWithNoCase(Piece, u"www.");
}

// Letters with a full stop between them ("e.g.", "U.S.A.").
bool IsAbbreviation(std::u16string_view Piece) {
  // The bounds give every tested stop a neighbour on both sides. In "e.g." the stop at 1 lies
  // between two letters, so the answer is true; in "end." the stop at 3 is last and is not tested.
  // Writing I + 1 < size also keeps an empty piece from wrapping below zero.
  for (std::size_t I = 1; I + 1 < Piece.size(); ++I) {
    if (Piece[I] == u'.' && IsLetter(Piece[I - 1]) && IsLetter(Piece[I + 1])) return true;
  }
  return false;
}

bool PassesUnchecked(std::u16string_view Word, TSpellOptions Options) {
  bool HasLetter = false;
  bool HasLower = false;
  bool HasDigit = false;
  bool InnerCapital = false;
  for (std::size_t I = 0; I < Word.size(); ++I) {
    const char16_t C = Word[I];
    if (IsLetter(C)) HasLetter = true;
    if (IsLower(C)) HasLower = true;
    if (IsDigit(C)) HasDigit = true;
    // A capital at the start is ordinary; the D in "McDonald", at index 2, counts.
    if (I > 0 && IsUpper(C)) InnerCapital = true;
  }
  if (HasDigit && HasOption(Options, TSpellOption::soNumbers)) return true;
  // This returns in both cases, so for "USA" soUpcase alone decides and soDUalCaps is not
  // consulted.
  if (HasLetter && !HasLower) return HasOption(Options, TSpellOption::soUpcase);
  return InnerCapital && HasOption(Options, TSpellOption::soDUalCaps);
}

void AddWordsOfPiece(std::u16string_view Text, std::size_t PieceStart, std::size_t PieceEnd,
                     TSpellOptions Options, std::vector<TSpellWord>& Words) {
  std::size_t I = PieceStart;
  while (I < PieceEnd) {
    if (!IsWordChar(Text[I])) {
      ++I;
      continue;
    }
    const std::size_t Start = I;
    while (I < PieceEnd) {
      if (IsWordChar(Text[I])) {
        ++I;
      } else if (IsApostrophe(Text[I]) && I + 1 < PieceEnd && IsWordChar(Text[I + 1])) {
        // Takes the apostrophe together with the character after it. The quoted piece 'don't'
        // skips its opening quote, starts at 1 and stops at the closing quote at 6, which has
        // nothing after it: the word is don't, length 5.
        I += 2;
      } else {
        break;
      }
    }
    if (!PassesUnchecked(Text.substr(Start, I - Start), Options)) {
      Words.push_back({static_cast<int>(Start), static_cast<int>(I - Start)});
    }
  }
}

}  // namespace

std::vector<TSpellWord> WordsToCheck(const UnicodeString& Text, TSpellOptions Options) {
  const std::u16string_view View(Text);
  std::vector<TSpellWord> Words;
  std::size_t I = 0;
  while (I < View.size()) {
    if (IsSpace(View[I])) {
      ++I;
      continue;
    }
    const std::size_t Start = I;
    while (I < View.size() && !IsSpace(View[I])) ++I;
    const std::u16string_view Piece = View.substr(Start, I - Start);
    if (HasOption(Options, TSpellOption::soInternet) && IsInternetAddress(Piece)) continue;
    if (HasOption(Options, TSpellOption::soAbbreviations) && IsAbbreviation(Piece)) continue;
    // Gets the whole text with bounds instead of Piece, so that starts count from the text's
    // beginning: "go don't" gives {0, 2} and {3, 5}.
    AddWordsOfPiece(View, Start, I, Options, Words);
  }
  return Words;
}

std::vector<TSpellWord> MisspeltWords(const UnicodeString& Text, TSpellOptions Options,
                                      const std::function<bool(const UnicodeString&)>& IsCorrect) {
  std::vector<TSpellWord> Misspelt;
  for (const TSpellWord& Word : WordsToCheck(Text, Options)) {
    // A word that occurs twice is asked about twice and reported at both places. IsCorrect must
    // hold a function, as calling an empty std::function throws.
    if (!IsCorrect(Text.substr(Word.Start, Word.Length))) Misspelt.push_back(Word);
  }
  return Misspelt;
}

}  // namespace KVSpelling
