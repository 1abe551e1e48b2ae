/*
 * Judges the shape of a typed address by a few searches, each starting where the previous one
 * allows.
 */
#include "Textloom/EmailAddresses.h"

namespace Textloom {

bool ValidEmailAddress(const UnicodeString& Address) {
  if (Address.size() < 3 || Address.size() > 99) return false;
  std::size_t Start = 0;
  if (const std::size_t Open = Address.find(u'<'); Open != UnicodeString::npos) {
    if (Address.find(u'>', Open) == UnicodeString::npos) return false;
    // Blanks in a display name before the '<' are thereby ignored.
    Start = Open;
  }
  if (Address.find(u' ', Start) != UnicodeString::npos) return false;
  const std::size_t At = Address.find(u'@', Start);
  if (At == UnicodeString::npos) return false;
  return Address.find(u'.', At) != UnicodeString::npos;
}

}  // namespace Textloom
