/*
 * Classifies and searches text with the ASCII predicates of the header; the text forms stop at the
 * first character that decides the answer. Bytes are cast to Byte before the test, since a plain
 * char can be negative. The searches count differently: PosFirstNumeric from 0 with -1 for none,
 * PosSet from 1 with 0 for none.
 */
#include "Textloom/CharClasses.h"

namespace Textloom {

bool KVNumeric(AnsiChar C, bool SignAndPoint) { return IsNumericCode(C.FData, SignAndPoint); }
bool KVNumeric(Byte C, bool SignAndPoint) { return IsNumericCode(C, SignAndPoint); }
bool KVNumeric(WideChar C, bool SignAndPoint) { return IsNumericCode(C, SignAndPoint); }

bool KVNumeric(const AnsiString& S, bool SignAndPoint) {
  for (const char C : S.View()) {
    if (!IsNumericCode(static_cast<Byte>(C), SignAndPoint)) return false;
  }
  return true;
}

bool KVNumeric(const UnicodeString& S, bool SignAndPoint) {
  for (const WideChar C : S) {
    if (!IsNumericCode(C, SignAndPoint)) return false;
  }
  return true;
}

bool ContainsNumeric(const AnsiString& S) {
  // From the last byte back to the first one, the first included.
  const std::string_view Bytes = S.View();
  // The comparison comes before the decrement, so the body sees size - 1 down to 0, and an empty
  // text never enters it.
  for (std::size_t I = Bytes.size(); I-- > 0;) {
    if (IsDigitCode(static_cast<Byte>(Bytes[I]))) return true;
  }
  return false;
}

bool IntOnly(const UnicodeString& S) {
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (IsDigitCode(S[I])) continue;
    // A sign passes at index 0 only, so "4-2" fails at index 1.
    if (I == 0 && (S[I] == u'+' || S[I] == u'-')) continue;
    return false;
  }
  return true;
}

int PosFirstNumeric(const AnsiString& S) {
  const std::string_view Bytes = S.View();
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    if (IsDigitCode(static_cast<Byte>(Bytes[I]))) return static_cast<int>(I);
  }
  return -1;
}

int PosFirstNumeric(const UnicodeString& S) {
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (IsDigitCode(S[I])) return static_cast<int>(I);
  }
  return -1;
}

int PosSet(const UnicodeString& S, const TSysCharSet& Set) {
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (Set.Contains(S[I])) return static_cast<int>(I) + 1;
  }
  return 0;
}

int KVLastChar(const AnsiString& S) { return S.LastChar(); }

}  // namespace Textloom
