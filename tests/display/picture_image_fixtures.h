#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdio>
#include <functional>

#include <jpeglib.h>

namespace vantrel {
class PictureDecoder;
class RasterPool;
}  // namespace vantrel

namespace vantrel::test {

// A metafile that fills (0, 0)-(width, height) with one solid colour: placeable (bounding box at
// `unitsPerInch`) or, with unitsPerInch 0, standard with a window extent only.
QByteArray SolidWmf(int width, int height, QRgb color, int unitsPerInch = 96);

// An enhanced metafile that fills a width x height rectangle with one solid colour, its frame
// measured on a 96 dpi reference device.
QByteArray SolidEmf(int width, int height, QRgb color);

// A JPEG of the given size with an Exif block (IFD0: Make "Vantrel", Orientation 1) right after the
// start marker. Its property items take (16 + 8) + (16 + 2) bytes.
QByteArray ExifJpeg(int width, int height);

// A GIF of one colour (Qt reads GIF but does not write it).
QByteArray SolidGif(int width, int height, QRgb color);

// The picture encoded in memory by Qt's writer for `format` (e.g. "png", "jpeg").
QByteArray Encoded(const QImage& image, const char* format);

// A 32-bit bitmap of the picture with the 56-byte header that carries the red, green, blue and
// alpha masks (bit fields), rows bottom-up.
QByteArray AlphaMaskBmp(const QImage& picture);

// A four-component JPEG (Qt writes none): every pixel c, m, y, k as given, stored as CMYK or YCCK,
// with or without the Adobe marker.
QByteArray CmykJpeg(int width, int height, const uchar cmyk[4], J_COLOR_SPACE stored, bool adobeMarker);
// Rows of `components` bytes a pixel in `space`, `row(y)` giving row y, encoded by libjpeg after
// its defaults and then `setup`.
QByteArray LibjpegEncoded(int width, int height, int components, J_COLOR_SPACE space,
                          const std::function<void(jpeg_compress_struct&)>& setup,
                          const std::function<const uchar*(int)>& row);

// The largest and the mean difference of the colour channels of two pictures of one size (255
// for both when the sizes differ).
struct Difference {
    int max = 0;
    double mean = 0;
};
Difference Compare(const QImage& a, const QImage& b);

// A decode through RenderPooled whose stop is asked for at its step `stopAt` (never when 0), the
// steps counted by `hook` (the decoder's test hook, which runs at each of its steps; left empty).
struct StoppedRun {
    QImage image;
    int steps = 0;      // the steps made in all
    int afterStop = 0;  // of those, the ones begun once the stop was asked for
};
StoppedRun RunStoppedAt(const PictureDecoder& decoder, std::function<void()>& hook, const QByteArray& bytes,
                        QSize target, RasterPool& pool, int stopAt);

}  // namespace vantrel::test
