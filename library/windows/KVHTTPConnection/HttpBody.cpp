#include "KVHTTPConnection/HttpBody.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Cipherpad/Base64.h"
#include "Cipherpad/Scrambler.h"
#include "Keepsake/TKVObjectFile.h"

namespace KVHTTPConnection {

namespace {

// "%12d" and "*": the head of the masked bytes.
constexpr std::size_t RefIdWidth = 12;
constexpr std::size_t FrameOffset = RefIdWidth + 1;

void Mask(std::string& Bytes) {
  const std::array<Bytewell::Byte, 4> Key = HttpMask();
  Cipherpad::encrypt(Bytes.size(), Bytes.data(), static_cast<std::uint16_t>(Key.size()),
                     Key.data());
}

// The id the first 12 bytes spell, blanks around it allowed; 0 for anything else.
int RefIdOf(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  return Text.empty() || Error != std::errc() || Stop != End ? 0 : Value;
}

}  // namespace

std::array<Bytewell::Byte, 4> HttpMask() {
  const auto Value = static_cast<std::uint32_t>(Keepsake::EncryptMagicNumberWith);
  return {static_cast<Bytewell::Byte>(Value), static_cast<Bytewell::Byte>(Value >> 8),
          static_cast<Bytewell::Byte>(Value >> 16), static_cast<Bytewell::Byte>(Value >> 24)};
}

AnsiString PackageforHTTP(const AnsiString& AData, int ARefObj) {
  char Id[RefIdWidth + 2];
  std::snprintf(Id, sizeof Id, "%12d", ARefObj);
  std::string Bytes = std::string(Id, RefIdWidth) + "*";
  Bytes += AData.View();
  Mask(Bytes);
  return AnsiString(HttpBodyStart) + Cipherpad::Base64Encode(AnsiString(std::string_view(Bytes))) +
         AnsiString(HttpBodyEnd);
}

AnsiString UnPackageHTTP(const AnsiString& ADataToDecode, int& ARefObj) {
  ARefObj = 0;
  const std::string_view Text = ADataToDecode.View();
  const std::size_t StartAt = Text.find(HttpBodyStart);
  const std::size_t EndAt = Text.find(HttpBodyEnd);
  if (StartAt == std::string_view::npos || EndAt == std::string_view::npos) return AnsiString();
  const std::size_t PayloadAt = StartAt + std::string_view(HttpBodyStart).size();
  // The payload must be at least as long as the start marker's position counted from 1: with
  // the markers at the start of the text, as both ends write them, any payload passes.
  const auto Length = static_cast<std::int64_t>(EndAt) - static_cast<std::int64_t>(PayloadAt);
  if (Length < static_cast<std::int64_t>(StartAt) + 1) return AnsiString();

  const AnsiString Code(Text.substr(PayloadAt, static_cast<std::size_t>(Length)));
  std::string Bytes(static_cast<std::size_t>(Length) / 4 * 3 + 3, '\0');
  const std::int32_t Count =
      Cipherpad::Base64ToBinaryDecode(Bytes.data(), static_cast<std::int32_t>(Bytes.size()), Code);
  Bytes.resize(Count > 0 ? static_cast<std::size_t>(Count) : 0);
  Mask(Bytes);
  if (Bytes.size() < FrameOffset) return AnsiString();
  ARefObj = RefIdOf(std::string_view(Bytes).substr(0, RefIdWidth));
  return AnsiString(std::string_view(Bytes).substr(FrameOffset));
}

}  // namespace KVHTTPConnection
