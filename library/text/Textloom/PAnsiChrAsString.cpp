/*
 * Turns a raw buffer into a byte string by settling a byte count that starts at the capacity and
 * can only shrink.
 */
#include "Textloom/PAnsiChrAsString.h"

#include <cstring>
#include <string_view>

namespace Textloom {

AnsiString PAnsiChrAsString(const void* Pointer, int Length, std::size_t Capacity) {
  if (Pointer == nullptr || Length == 0 || Capacity == 0) return AnsiString();
  std::size_t Count = Capacity;
  if (Length > 0) {
    // Length is above 0 here, so the cast cannot turn a negative value into a huge count.
    Count = std::min(Count, static_cast<std::size_t>(Length));
  } else if (const void* Zero = std::memchr(Pointer, 0, Capacity)) {
    Count = static_cast<std::size_t>(static_cast<const char*>(Zero) -
                                     static_cast<const char*>(Pointer));
  }
  return AnsiString(std::string_view(static_cast<const char*>(Pointer), Count));
}

}  // namespace Textloom
