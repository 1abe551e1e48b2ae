#pragma once
// The contacts of user_day: contact i (0, 1, ...) has a name, an e-mail address and about 250
// bytes of other data, each made from i alone, so that any answer can be checked without a
// copy of the contacts in memory (which would count in the store's peak memory). Its e-mail
// address also depends on how often it was changed (its version, 0 at the load).
//
// Names are unique ("Kalomi Senvelda", then a number past the first million), and sort apart
// from the order of the contacts; the data opens with an 8-byte tag naming the contact
// (EngineCompare::MakePayload), the rest follows from it.
//
// Each key kind is spread over 17 slots of the engine's 36 (an index file holds at most 60 000
// keys): a name goes to slot NameSlot(name), 0 to 16, an e-mail address to EmailSlot(address),
// 17 to 33, both by a hash of the key's text, so that a lookup knows its slot from the key.

#include <cstdint>
#include <string>
#include <string_view>

namespace UserDay {

inline constexpr int SlotsPerKey = 17;
inline constexpr std::size_t DataSize = 250;

std::string ContactName(std::int64_t I);
std::string ContactEmail(std::int64_t I, int Version);
std::uint64_t ContactTag(std::int64_t I);
std::string ContactData(std::int64_t I);

int NameSlot(std::string_view Name);
int EmailSlot(std::string_view Email);

// A contact as a store gives it back.
struct TContact {
  std::string Name;
  std::string Email;
  std::string Data;
};

}  // namespace UserDay
