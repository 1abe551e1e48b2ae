#pragma once
// Shared inside the unit: one way to read and move both kinds of cursor, so that each twin
// routine is written once, as a template, and the byte and UTF-16 forms cannot drift apart.
//
// A byte cursor (PAnsiChar) is read through GetData, which never reads outside the buffer the
// cursor keeps (such a read gives 0, the terminator); a UTF-16 cursor is a plain pointer into
// zero-terminated text that the caller keeps alive.

#include <cstdint>
#include <string_view>
#include <utility>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Textloom/PWideChar.h"

namespace Textloom::CursorAccess {

inline std::uint32_t CodeAt(PWideChar P, std::int64_t Offset) { return P[Offset]; }
inline std::uint32_t CodeAt(const Bytewell::PAnsiChar& P, std::int64_t Offset) {
  return P.GetData(Offset).FData;
}

inline bool IsNil(PWideChar P) { return P == nullptr; }
inline bool IsNil(const Bytewell::PAnsiChar& P) { return P.IsNil(); }

inline void SetNil(PWideChar& P) { P = nullptr; }
inline void SetNil(Bytewell::PAnsiChar& P) { P = nullptr; }

inline void Advance(PWideChar& P, std::int64_t Count) { P += Count; }
inline void Advance(Bytewell::PAnsiChar& P, std::int64_t Count) { P += Count; }

// The Count characters at the cursor, which the caller has already read (so they lie within
// the text), as a text of the cursor's own kind.
inline UnicodeString TextAt(PWideChar P, std::int64_t Count) {
  return UnicodeString(P, static_cast<std::size_t>(Count));
}
inline Bytewell::AnsiString TextAt(const Bytewell::PAnsiChar& P, std::int64_t Count) {
  if (Count <= 0) return Bytewell::AnsiString();
  return Bytewell::AnsiString(std::string_view(reinterpret_cast<const char*>(P.Address()),
                                               static_cast<std::size_t>(Count)));
}

// The text kind a cursor reads.
template <class TCursor>
using TextOf = decltype(TextAt(std::declval<const TCursor&>(), 0));

}  // namespace Textloom::CursorAccess
