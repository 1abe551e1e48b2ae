#pragma once
// TBitmap: a picture with its pixels, as an application hands it to the graphic record and gets
// it back. It owns its QImage (implicitly shared by Qt: copies are cheap and independent).
//
// Its stream image is BMP: SaveToStream writes what QImage writes into a QBuffer, and
// LoadFromStream reads the same back. BMP keeps no transparency: an image with an alpha channel
// comes back opaque. A bitmap with no pixels has an empty stream image, and an empty stream
// image gives a bitmap with no pixels.
//
// One thread at a time (QImage may be used outside the GUI thread).
// Throws: SaveToStream raises what the stream raises; LoadFromStream raises EInvalidGraphic
// "Bitmap image is not valid" for bytes that are not an uncompressed BMP image with all its
// pixel rows present, and then leaves the bitmap unchanged.

#include <QImage>
#include <utility>

#include "Platform/TObject.h"
#include "Platform/TStream.h"

namespace WirebitsGraphic {

class TBitmap : public Platform::TObject {
  KV_CLASS(TBitmap, Platform::TObject)

 public:
  TBitmap() = default;
  explicit TBitmap(QImage Image) : FImage(std::move(Image)) {}

  const QImage& Image() const { return FImage; }
  void SetImage(QImage Image) { FImage = std::move(Image); }
  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }
  bool Empty() const { return FImage.isNull(); }

  // Writes the BMP image at Stream's position.
  void SaveToStream(Platform::TStream& Stream) const;
  // Reads a BMP image from Stream's position to its end.
  void LoadFromStream(Platform::TStream& Stream);

 private:
  QImage FImage;
};

}  // namespace WirebitsGraphic
