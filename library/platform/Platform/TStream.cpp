#include "Platform/TStream.h"

#include <algorithm>
#include <vector>

#include "Platform/Exception.h"

namespace Platform {

std::int64_t TStream::Size() {
  const std::int64_t Pos = Seek(0, soCurrent);
  const std::int64_t End = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return End;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
  // A read may stop short of what is there (a signal, a pipe or socket that has only part of
  // it yet): only a read that gives nothing means the end.
  auto* Bytes = static_cast<unsigned char*>(Buffer);
  for (std::int64_t Done = 0; Done < Count;) {
    const std::int64_t N = Read(Bytes + Done, Count - Done);
    if (N <= 0) throw EReadError("Stream read error");
    Done += N;
  }
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  if (Count < 0) return 0;
  // 64 KiB: few system calls per megabyte copied, and little memory held while copying.
  constexpr std::int64_t BufferSize = 65536;
  std::vector<unsigned char> Buffer(static_cast<std::size_t>(std::min(Count, BufferSize)));
  for (std::int64_t Left = Count; Left > 0;) {
    const std::int64_t N = std::min(Left, BufferSize);
    Source.ReadBuffer(Buffer.data(), N);
    WriteBuffer(Buffer.data(), N);
    Left -= N;
  }
  return Count;
}

}  // namespace Platform
