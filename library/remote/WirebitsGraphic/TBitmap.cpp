#include "WirebitsGraphic/TBitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdint>

#include "Platform/Exception.h"
#include "WirebitsGraphic/BmpExtent.h"
#include "WirebitsGraphic/EInvalidGraphic.h"

namespace WirebitsGraphic {

void TBitmap::SaveToStream(Platform::TStream& Stream) const {
  if (FImage.isNull()) return;
  QByteArray Data;
  QBuffer Buffer(&Data);
  Buffer.open(QIODevice::WriteOnly);
  // Writing into memory fails only when the image cannot be encoded at all.
  if (!FImage.save(&Buffer, "BMP")) throw Platform::EWriteError("Stream write error");
  Stream.WriteBuffer(Data.constData(), Data.size());
}

void TBitmap::LoadFromStream(Platform::TStream& Stream) {
  const std::int64_t Count = Stream.Size() - Stream.Position();
  if (Count <= 0) {
    FImage = QImage();
    return;
  }
  QByteArray Data(static_cast<qsizetype>(Count), Qt::Uninitialized);
  Stream.ReadBuffer(Data.data(), Count);

  // The bytes may come from a peer. The reader is held to BMP, so no other decoder ever sees
  // them, and reads through a QBuffer, which ends where the bytes end.
  QBuffer Buffer(&Data);
  Buffer.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buffer, "bmp");
  Reader.setAutoDetectImageFormat(false);
  // The headers alone decide how much memory the pixels take, and a few bytes can claim
  // thousands of pixels each way. And the decoder accepts an image cut short: the rows the bytes
  // do not reach keep whatever the heap held before, which would then be shown or sent on. So
  // the image must be uncompressed, as this class writes it, with every row it claims present,
  // before the decoder sees it.
  TBmpExtent Extent;
  if (!ReadBmpExtent(reinterpret_cast<const std::uint8_t*>(Data.constData()), Count, Extent))
    throw EInvalidGraphic("Bitmap image is not valid");
  QImage Image;
  if (!Reader.read(&Image) || Image.width() != Extent.Width || Image.height() != Extent.Height)
    throw EInvalidGraphic("Bitmap image is not valid");
  FImage = std::move(Image);
}

}  // namespace WirebitsGraphic
