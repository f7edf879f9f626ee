// Arbitrary bytes as a picture: loaded from a stream, measured, turned and drawn into a small
// raster, at a fitted size and at a size larger than the raster. This runs every image reader the
// program links and its metafile paths.
#include "display/picture_image.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace vantrel;
using vantrel::fuzz::Expect;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes = fuzz::Bytes(data, size);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    CPictureImage image;
    const bool loaded = image.LoadFromStream(stream);
    const QSize size0 = image.GetSize();
    Expect(loaded == image.IsLoaded(), "the result tells whether a picture is held");
    Expect(loaded ? !size0.isEmpty() : size0 == QSize(0, 0), "a held picture has a size, none has 0 x 0");
    Expect(static_cast<int>(image.width) == size0.width() && static_cast<int>(image.height) == size0.height(),
           "the stored size is the header's");

    QImage raster(48, 32, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::black);
    {
        QPainter painter(&raster);
        Expect(image.Draw(painter, 2, 3, 40, 30), "Draw is always true");
        image.RotateFlip(Rotate90FlipNone);
        Expect(image.GetSize() == size0.transposed(), "a turn swaps the size");
        image.Draw(painter, -20, -10, 90, 70);
        image.Draw(painter, -20, -10, 90, 70);  // from the cache
    }
    if (loaded) Expect(image.DecodeCount() <= 2, "a repaint at the same size does not decode again");
    image.Free();
    Expect(!image.IsLoaded() && image.GetSize() == QSize(0, 0), "Free empties");
    return 0;
}
