/*
 * Keeps a day's memory of accepted keys and a minute's count of handshakes per peer, and besides
 * these checks IPv4 text and makes session keys. Both guards work under their own FMutex and drop
 * expired entries during each call, so no timer is needed. Ages come from the monotonic clock,
 * which a change of the system's time does not disturb.
 */
#include "Relayhost/Admission.h"

#include <bit>

#include "Platform/MonotonicClock.h"
#include "Platform/RandomBytes.h"
#include "Sharevault/TransactionCodes.h"

namespace Relayhost {

namespace {

constexpr std::int64_t ReplayWindowMs = 24LL * 60 * 60 * 1000;
constexpr std::int64_t RateWindowMs = 60 * 1000;

}  // namespace

// Keys are compared by bit pattern, so 0.0 and -0.0 count as different. A refused repeat does not
// renew the entry: the window runs from the first acceptance.
bool TReplayGuard::AcceptOnce(double Key) {
  const std::int64_t Now = Platform::MonotonicMilliseconds();
  const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Key);
  const std::lock_guard<std::mutex> Hold(FMutex);
  while (!FOrder.empty() && Now - FOrder.front().first >= ReplayWindowMs) {
    const auto Entry = FAccepted.find(FOrder.front().second);
    if (Entry != FAccepted.end() && Entry->second == FOrder.front().first) FAccepted.erase(Entry);
    FOrder.pop_front();
  }
  if (FAccepted.contains(Bits)) return false;
  FAccepted.emplace(Bits, Now);
  FOrder.emplace_back(Now, Bits);
  return true;
}

bool THandshakeRate::Allow(const std::string& Peer) {
  const std::int64_t Now = Platform::MonotonicMilliseconds();
  const std::lock_guard<std::mutex> Hold(FMutex);
  // Peers whose handshakes have all left the window are forgotten, so the map stays as small
  // as the number of peers seen in the last minute.
  for (auto It = FRecent.begin(); It != FRecent.end();) {
    std::deque<std::int64_t>& Times = It->second;
    while (!Times.empty() && Now - Times.front() >= RateWindowMs) Times.pop_front();
    It = Times.empty() && It->first != Peer ? FRecent.erase(It) : std::next(It);
  }
  std::deque<std::int64_t>& Times = FRecent[Peer];
  // Recorded before the test, so refused attempts count too: with FPerMinute at 3, a fourth within
  // a minute is refused, and a peer that keeps trying stays refused.
  Times.push_back(Now);
  return static_cast<int>(Times.size()) <= FPerMinute;
}

bool IsDottedIPv4(std::string_view Text) {
  int Parts = 0;
  std::size_t I = 0;
  while (true) {
    std::size_t Digits = 0;
    int Value = 0;
    // Stopping at four digits keeps Value from overflowing, yet lets "1234" be seen as too long.
    while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9' && Digits < 4) {
      Value = Value * 10 + (Text[I] - '0');
      ++I;
      ++Digits;
    }
    if (Digits == 0 || Digits > 3 || Value > 255) return false;
    ++Parts;
    if (I == Text.size()) return Parts == 4;
    if (Text[I] != '.' || Parts == 4) return false;
    ++I;
  }
}

std::string NewSessionKey(bool Fixed) {
  if (Fixed) return std::string(Sharevault::DebugNonRandomKeyText);
  std::string Key;
  // Dropped bytes can leave the key short, so further blocks are drawn until it is full; byte 27
  // gives 'B'.
  while (Key.size() < SessionKeyLength) {
    unsigned char Bytes[32];
    Platform::RandomBytes(Bytes, sizeof Bytes);
    // 234 = 9 x 26: bytes at or above it are dropped, so every letter is equally likely.
    for (const unsigned char B : Bytes)
      if (B < 234 && Key.size() < SessionKeyLength) Key += static_cast<char>('A' + B % 26);
  }
  return Key;
}

}  // namespace Relayhost
