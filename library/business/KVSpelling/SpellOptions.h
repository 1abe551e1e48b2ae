#pragma once
// The spelling options and their 16-bit set, in the order the configuration stores them: the
// set's value is the sum of 1 << option over its members (soLiveSpelling is bit 0).
//
// What each option does here: soLiveSpelling underlines misspelt words while the user types;
// soUpcase, soNumbers, soInternet, soAbbreviations and soDUalCaps pass words of their kind
// without checking them (see SpellChecking.h); soPrimaryOnly checks against the first main
// dictionary only; soLiveCorrect, soHTML, soQuoted, soRepeated and the four user options are
// kept in the configuration and change nothing.

#include <cstdint>

namespace KVSpelling {

enum class TSpellOption : std::uint8_t {
  soLiveSpelling,
  soLiveCorrect,
  soUpcase,
  soNumbers,
  soHTML,
  soInternet,
  soQuoted,
  soAbbreviations,
  soPrimaryOnly,
  soRepeated,
  soDUalCaps,
  soUser1,
  soUser2,
  soUser3,
  soUser4,
};

inline constexpr int cSpellOptionCount = 15;

// A set of options, stored as its 16-bit value.
using TSpellOptions = std::uint16_t;

constexpr TSpellOptions OptionBit(TSpellOption Option) {
  return static_cast<TSpellOptions>(1u << static_cast<unsigned>(Option));
}
constexpr bool HasOption(TSpellOptions Options, TSpellOption Option) {
  return (Options & OptionBit(Option)) != 0;
}
constexpr TSpellOptions WithOption(TSpellOptions Options, TSpellOption Option, bool On) {
  return On ? static_cast<TSpellOptions>(Options | OptionBit(Option))
            : static_cast<TSpellOptions>(Options & ~OptionBit(Option));
}

// A new configuration's options: live spelling, upper case, numbers, internet addresses,
// abbreviations, primary dictionary only, repeated words, dual capitals ($07AD).
inline constexpr TSpellOptions cDefaultSpellOptions = 1965;
// The options a user may change: soLiveSpelling to soDUalCaps, no user options ($07FF).
inline constexpr TSpellOptions cAvailableSpellOptions = 2047;

// The name of an option as it reads in code ("soLiveSpelling").
const char* SpellOptionName(TSpellOption Option);

}  // namespace KVSpelling
