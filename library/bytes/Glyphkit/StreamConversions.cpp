#include "Glyphkit/StreamConversions.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Glyphkit/UnicodeCompression.h"
#include "Glyphkit/UnicodePacking.h"

namespace Glyphkit {
namespace {

// 64 KiB: large enough that real strings come in one read, small enough that a wild stored
// length costs no more memory than the stream really holds plus this.
constexpr std::int64_t ChunkSize = 64 * 1024;

// Up to Count bytes from Stream, stopping at the first short read.
std::string ReadUpTo(Platform::TStream& Stream, std::int64_t Count) {
  std::string Bytes;
  while (static_cast<std::int64_t>(Bytes.size()) < Count) {
    const std::int64_t Want = std::min(ChunkSize, Count - static_cast<std::int64_t>(Bytes.size()));
    const std::size_t Old = Bytes.size();
    Bytes.resize(Old + static_cast<std::size_t>(Want));
    const std::int64_t Got = Stream.Read(Bytes.data() + Old, Want);
    Bytes.resize(Old + static_cast<std::size_t>(Got > 0 ? Got : 0));
    if (Got < Want) break;
  }
  return Bytes;
}

}  // namespace

UnicodeString ReadAnsiFrmStrmAndExpandToUniCode(Platform::TStream* Stream, int N) {
  if (Stream == nullptr || N < 1) return {};
  const std::string Bytes = ReadUpTo(*Stream, N);
  return DeCompressUnicode(AnsiString(std::string_view(Bytes)));
}

AnsiString ReadUnicodeFrmStrmAndCompressToAnsi(Platform::TStream* Stream, int N) {
  if (Stream == nullptr || N < 1) return {};
  std::string Bytes = ReadUpTo(*Stream, std::int64_t{N} * 2);
  Bytes.resize(Bytes.size() / 2 * 2);
  return CompressedUnicode(AnsiAsUnicode(AnsiString(std::string_view(Bytes))));
}

}  // namespace Glyphkit
