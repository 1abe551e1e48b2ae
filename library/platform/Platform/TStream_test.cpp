/*
 * Exercises the whole-count transfers of TStream against a source that returns small pieces, so
 * the counts come out only if ReadBuffer keeps reading. The cases cover several piece sizes, a
 * source that ends too early, and a copy into a memory stream that is then read back.
 */
#include "Platform/TStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"

namespace Platform {
namespace {

// A stream that hands out at most Piece bytes per Read, as a pipe, a socket or a read cut
// short by a signal does.
class TTrickleStream : public TStream {
  KV_CLASS(TTrickleStream, TStream)

 public:
  TTrickleStream(std::string Bytes, std::int64_t Piece) : FBytes(std::move(Bytes)), FPiece(Piece) {}

  std::int64_t Read(void* Buffer, std::int64_t Count) override {
    const std::int64_t Left = static_cast<std::int64_t>(FBytes.size()) - FPosition;
    // The smallest of request, piece and remainder: with 10 bytes, a piece of 3 and position 9 it
    // is 1. The floor of 0 keeps a negative value from becoming a huge size in memcpy.
    const std::int64_t N = std::max<std::int64_t>(0, std::min({Count, FPiece, Left}));
    std::memcpy(Buffer, FBytes.data() + FPosition, static_cast<std::size_t>(N));
    FPosition += N;
    ++Reads;
    return N;
  }
  // Accepts nothing, so this stream can serve only as a source.
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    // Both adjustments turn Offset into an absolute position; for soBeginning it already is one.
    if (Origin == soCurrent) Offset += FPosition;
    if (Origin == soEnd) Offset += static_cast<std::int64_t>(FBytes.size());
    FPosition = Offset;
    return FPosition;
  }

  int Reads = 0;

 private:
  std::string FBytes;
  std::int64_t FPiece;
  std::int64_t FPosition = 0;
};

TEST(TStream, ReadBufferReadsOnAfterShortReadsUntilTheCount) {
  const struct {
    std::int64_t Piece;
    std::int64_t Count;
    int Reads;
  } Cases[] = {
      {3, 10, 4},  // 3 + 3 + 3 + 1
      {1, 5, 5},
      {10, 10, 1},
      {4, 0, 0},  // nothing asked, nothing read
  };
  for (const auto& Case : Cases) {
    TTrickleStream Stream("0123456789", Case.Piece);
    std::string Buffer(static_cast<std::size_t>(Case.Count), '#');
    Stream.ReadBuffer(Buffer.data(), Case.Count);
    EXPECT_EQ(Buffer, std::string("0123456789").substr(0, static_cast<std::size_t>(Case.Count)))
        << Case.Piece << "/" << Case.Count;
    // The number of reads also shows that ReadBuffer stops at the count, with no extra call to
    // look for the end.
    EXPECT_EQ(Stream.Reads, Case.Reads) << Case.Piece << "/" << Case.Count;
  }
}

TEST(TStream, ReadBufferRaisesWhenTheStreamEndsFirst) {
  TTrickleStream Stream("01234", 2);
  char Buffer[8];
  try {
    // Reads of 2, 2 and 1 bring five bytes; the fourth brings none, which raises the error.
    Stream.ReadBuffer(Buffer, 6);
    FAIL() << "no error";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Stream read error");
  }
  EXPECT_EQ(std::string(Buffer, 5), "01234");  // what there was has been read
}

TEST(TStream, CopyFromTakesASourceThatTrickles) {
  TTrickleStream Source("abcdefghij", 3);
  TMemoryStream Target;
  // Ten bytes fit in one copy block, so ReadBuffer gathers 3 + 3 + 3 + 1 before a single write to
  // Target.
  EXPECT_EQ(Target.CopyFrom(Source, 10), 10);
  std::string Copied(10, '#');
  // The copy left Target's position at 10, so it has to go back before reading.
  Target.SetPosition(0);
  Target.ReadBuffer(Copied.data(), 10);
  EXPECT_EQ(Copied, "abcdefghij");
}

}  // namespace
}  // namespace Platform
