/*
 * Converts between UTF-16 text and byte strings of one byte per code unit. Narrowing is all or
 * nothing, and Utf8FrmUnicodedPadding relies on that: it tries CompressedUnicode first and encodes
 * as UTF-8 only when that gives nothing.
 */
#include "Glyphkit/UnicodeCompression.h"

#include <cstdint>
#include <string>

namespace Glyphkit {
namespace {

AnsiString OwnCopy(const AnsiString& Bytes) {
  // Byte strings share their buffer without copy on write: the relabelled string must not
  // let a write through it change the caller's.
  AnsiString Result = Bytes;
  Result.UniqueString();
  return Result;
}

}  // namespace

AnsiString CompressedUnicode(const UnicodeString& Text) {
  AnsiString Result;
  // The whole text is checked before any byte is written, so a wide unit at the end cannot leave a
  // partial result.
  for (char16_t Unit : Text)
    if (Unit > 0xFF) return Result;
  if (Text.empty()) return Result;
  Result.SetStrLength(static_cast<int>(Text.size()));
  auto* Out = static_cast<std::uint8_t*>(Result.Pointer());
  for (char16_t Unit : Text) *Out++ = static_cast<std::uint8_t>(Unit);
  return Result;
}

UnicodeString DeCompressUnicode(const AnsiString& Bytes) {
  const auto Count = static_cast<std::size_t>(Bytes.GetLength());
  if (Count == 0) return {};
  const auto* In = static_cast<const std::uint8_t*>(Bytes.Pointer());
  return UnicodeString(In, In + Count);
}

AnsiString AnsiFrmUtf8(const AnsiString& Bytes) { return OwnCopy(Bytes); }

AnsiString Utf8FrmAnsi(const AnsiString& Bytes) { return OwnCopy(Bytes); }

AnsiString Utf8FrmUnicodedPadding(const UnicodeString& Text) {
  if (Text.empty()) return {};
  AnsiString Narrow = CompressedUnicode(Text);
  // Text is not empty here, so an empty Narrow means that some unit is above 0xFF.
  if (Narrow.GetLength() != 0) return Narrow;
  return AnsiString(std::string_view(Platform::UnicodeToUtf8(Text)));
}

}  // namespace Glyphkit
