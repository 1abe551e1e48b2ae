/*
 * Finds a character's word by its distance from "0", "A" or "a" in one of two constant tables.
 */
#include "Textloom/PhoneticAlphabet.h"

namespace Textloom {
namespace {

constexpr const char* DigitWords[10] = {"Zero", "One", "Two",   "Three", "Four",
                                        "Five", "Six", "Seven", "Eight", "Nine"};
// The order must follow the alphabet, since the index is the distance from A: Q is 16 and gives
// "Quebec".
constexpr const char* LetterWords[26] = {
    "Alpha",  "Bravo", "Charlie", "Delta",  "Echo",     "Foxtrot", "Golf",   "Hotel",  "India",
    "Juliet", "Kilo",  "Lima",    "Mike",   "November", "Oscar",   "Papa",   "Quebec", "Romeo",
    "Siera",  "Tango", "Uniform", "Victor", "Whiskey",  "Xray",    "Yankie", "Zulu"};

}  // namespace

Bytewell::AnsiString PhonicForChar(Bytewell::AnsiChar C) {
  const Bytewell::Byte B = C;
  if (B >= '0' && B <= '9') return DigitWords[B - '0'];
  if (B >= 'A' && B <= 'Z') return LetterWords[B - 'A'];
  if (B >= 'a' && B <= 'z') return LetterWords[B - 'a'];
  return Bytewell::AnsiString();
}

}  // namespace Textloom
