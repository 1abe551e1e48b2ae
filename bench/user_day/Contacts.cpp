#include "Contacts.h"

#include <cctype>

#include "Payload.h"

namespace UserDay {
namespace {

// 1000 given names and 1000 family names of three syllables each: a million pairs.
constexpr const char* GivenSyllables[10] = {"ka", "lo", "mi",  "sen", "ta",
                                            "ri", "no", "vel", "da",  "ju"};
constexpr const char* FamilySyllables[10] = {"ber", "an",  "tor",  "il", "mes",
                                             "go",  "ral", "quin", "do", "pe"};
constexpr const char* Domains[8] = {"example.com", "example.net", "example.org", "mail.test",
                                    "post.test",   "inbox.test",  "home.test",   "work.test"};
// Contact numbers below this many get a pair of their own, scrambled so that names sort apart
// from the contacts' order (7919 is prime to 1 000 000, so the scramble is one to one).
constexpr std::int64_t Pairs = 1000000;
constexpr std::int64_t Scramble = 7919;
// The workload's tag for the contacts' data (EngineCompare::MakeTag).
constexpr int ContactTagKind = 7;

std::string ThreeSyllables(const char* const* Syllables, std::int64_t K) {
  std::string Out = Syllables[K / 100 % 10];
  Out += Syllables[K / 10 % 10];
  Out += Syllables[K % 10];
  return Out;
}

std::int64_t Pair(std::int64_t I) { return I < Pairs ? I * Scramble % Pairs : I % Pairs; }

std::string Given(std::int64_t I) { return ThreeSyllables(GivenSyllables, Pair(I) / 1000); }
std::string Family(std::int64_t I) { return ThreeSyllables(FamilySyllables, Pair(I) % 1000); }

std::string Capital(std::string Text) {
  if (!Text.empty()) Text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Text[0])));
  return Text;
}

std::string Base36(std::int64_t N) {
  std::string Out;
  do {
    Out.insert(Out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[N % 36]);
    N /= 36;
  } while (N > 0);
  return Out;
}

std::uint64_t Fnv1a(std::string_view Text) {
  std::uint64_t Hash = 14695981039346656037ULL;
  for (char C : Text) {
    Hash ^= static_cast<unsigned char>(C);
    Hash *= 1099511628211ULL;
  }
  return Hash;
}

}  // namespace

std::string ContactName(std::int64_t I) {
  std::string Name = Capital(Given(I)) + " " + Capital(Family(I));
  if (I >= Pairs) Name += " " + std::to_string(I / Pairs + 1);
  return Name;
}

std::string ContactEmail(std::int64_t I, int Version) {
  std::string Email = Given(I) + "." + Family(I) + "." + Base36(I);
  if (Version > 0) Email += "." + std::to_string(Version);
  return Email + "@" + Domains[(I + Version) % 8];
}

std::uint64_t ContactTag(std::int64_t I) { return EngineCompare::MakeTag(ContactTagKind, 0, I); }

std::string ContactData(std::int64_t I) {
  return EngineCompare::MakePayload(ContactTag(I), DataSize);
}

int NameSlot(std::string_view Name) { return static_cast<int>(Fnv1a(Name) % SlotsPerKey); }

int EmailSlot(std::string_view Email) {
  return SlotsPerKey + static_cast<int>(Fnv1a(Email) % SlotsPerKey);
}

}  // namespace UserDay
