#pragma once
// Test helper shared by the unit's tests: runs the same calls through a UTF-16 cursor and a byte
// cursor over the same ASCII text and records, for each call, the result and where the cursor
// was left (its offset from the start, or -1 for nil), so that one table checks both twins.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Textloom/PWideChar.h"

namespace Textloom::Testing {

struct TStep {
  std::string Result;
  std::int64_t Offset;  // -1: the cursor is nil
  friend bool operator==(const TStep&, const TStep&) = default;
};

// The bytes of Text as a byte string, byte 0 included.
inline Bytewell::AnsiString Bytes(const std::string& Text) {
  return Bytewell::AnsiString(std::string_view(Text));
}

inline std::string Ascii(const UnicodeString& Text) {
  return std::string(Text.begin(), Text.end());
}
inline std::string Ascii(const Bytewell::AnsiString& Text) { return Text.ToStdString(); }
inline UnicodeString Wide(const std::string& Text) {
  UnicodeString Result;
  for (const char C : Text) Result += static_cast<WideChar>(static_cast<unsigned char>(C));
  return Result;
}

// Call(P) is made Calls times on a UTF-16 cursor at the start of Text.
template <class TCall>
std::vector<TStep> RunWide(const std::string& Text, int Calls, TCall Call) {
  const UnicodeString Owned = Wide(Text);
  PWideChar P = Owned.c_str();
  std::vector<TStep> Steps;
  for (int I = 0; I < Calls; ++I) {
    const std::string Result = Ascii(Call(P));
    Steps.push_back({Result, P == nullptr ? -1 : P - Owned.c_str()});
  }
  return Steps;
}

// The same on a byte cursor taken from the byte string of Text (nil when Text is empty).
template <class TCall>
std::vector<TStep> RunAnsi(const std::string& Text, int Calls, TCall Call) {
  const Bytewell::AnsiString Owned(Text);
  const Bytewell::PAnsiChar Start(Owned);
  Bytewell::PAnsiChar P = Start;
  std::vector<TStep> Steps;
  for (int I = 0; I < Calls; ++I) {
    const std::string Result = Ascii(Call(P));
    Steps.push_back({Result, P.IsNil() ? -1 : P - Start});
  }
  return Steps;
}

inline void PrintTo(const TStep& Step, std::ostream* Out) {
  *Out << '"' << Step.Result << "\"@" << Step.Offset;
}

}  // namespace Textloom::Testing
