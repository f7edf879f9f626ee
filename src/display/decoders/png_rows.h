#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace vantrel {

// The rows of a non-interlaced PNG of 8-bit RGB or RGBA samples, read straight from the IDAT
// chunks: each chunk's checksum checked, the pixel data inflated by zlib a block at a time and the
// rows unfiltered with the pixel-at-a-time filters done four bytes at once, so that no full-size
// buffer is ever made. libpng's own reader unfilters a byte at a time, which here took longer than
// inflating. Any fault (a bad checksum, a cut or damaged stream, too few rows) makes Next false;
// the caller then has libpng read the file, which explains or recovers what it can.
class PngRows {
public:
    // `dataStart`: the offset of the first IDAT chunk's data (right after its type) in `bytes`,
    // which the caller keeps alive. `channels`: 3 or 4.
    PngRows(const QByteArray& bytes, qsizetype dataStart, int width, int height, int channels);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Writes the next row to `out` as 8-bit B, G, R, A (0xFF for RGB), `width` pixels of the bytes
    // of Format_RGB32 or (unpremultiplied) Format_ARGB32 on little-endian machines.
    bool Next(uchar* out);

    struct State;

private:
    std::unique_ptr<State> state;
};

// Undoes one row's PNG filter in place: `row` (its filter type byte first, then `length` bytes),
// `previous` the row above unfiltered (nullptr for the first row), `bpp` the bytes of one pixel
// (3 or 4). False for a filter type that does not exist.
bool Unfilter(uchar* row, const uchar* previous, qsizetype length, int bpp);

}  // namespace vantrel
