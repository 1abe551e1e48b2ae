#include "Wirebits/ByteArrays.h"

#include <climits>
#include <string_view>

#include "Glyphkit/UnicodePacking.h"
#include "Platform/Exception.h"

namespace Wirebits {

AnsiString BytesToAnsiStringKV(const TBytes& Bytes) {
  // A byte string counts its bytes in an int; a bigger array from a peer must not wrap.
  if (Bytes.size() > static_cast<std::size_t>(INT_MAX))
    throw Platform::ERangeError("Byte array too long for a byte string");
  return AnsiString(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

TBytes ToBytesKV(const AnsiString& Text) {
  const std::string_view View = Text.View();
  return TBytes(View.begin(), View.end());
}

TBytes ToBytesKV(const UnicodeString& Text) { return ToBytesKV(Glyphkit::UnicodeAsAnsi(Text)); }

}  // namespace Wirebits
