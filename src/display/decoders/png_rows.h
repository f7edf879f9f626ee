#pragma once

#include <QByteArray>
#include <QRgb>
#include <QtGlobal>

#include <memory>

namespace vantrel {

// The kinds of 8-bit samples PngRows reads.
enum class PngSamples { Grey, GreyAlpha, Rgb, Rgba, Palette };

// How PngRows goes through the pixel data.
struct PngRowBlocks {
    size_t bytes = 128 * 1024;              // inflated bytes of one block of rows (at least one row)
    size_t pipelineFrom = size_t(4) << 20;  // the least inflated size read on three threads
};

// The rows of a non-interlaced PNG of 8-bit samples (grey, grey and alpha, RGB, RGBA or palette
// indices), read straight from the IDAT chunks: each chunk's checksum checked, the pixel data
// inflated a block of rows at a time (by ISA-L's inflate where the build has it, which here took a
// third of zlib's time, else by zlib) and the rows unfiltered with the pixel-at-a-time filters
// done four bytes at once, so that no full-size buffer is ever made. A large picture is read on
// three threads: one inflates block after block, one unfilters them, and the caller's thread
// converts the rows (and does whatever it does with them) as they come; a few blocks are in
// flight at once. Any fault (a bad checksum, a cut or damaged stream, too few rows) makes Next
// false; the caller then has libpng read the file, which explains or recovers what it can.
class PngRows {
public:
    // `dataStart`: the offset of the first IDAT chunk's data (right after its type) in `bytes`,
    // which the caller keeps alive. `palette`: for palette indices, 256 colours as 32-bit ARGB
    // (unpremultiplied; indices the file's palette lacks as it wants them shown), else nullptr.
    PngRows(const QByteArray& bytes, qsizetype dataStart, int width, int height, PngSamples samples,
            const QRgb* palette = nullptr, PngRowBlocks blocks = {});
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Writes the next row to `out` as 8-bit B, G, R, A, `width` pixels of the bytes of
    // Format_RGB32 (0xFF alpha where the samples have none) or Format_ARGB32_Premultiplied on
    // little-endian machines.
    bool Next(uchar* out);
    // Whether the rows are made on threads of their own (for tests).
    bool Pipelined() const;

    struct State;

private:
    std::unique_ptr<State> state;
};

// Premultiplies `width` pixels of 8-bit B, G, R, A in place, each as qPremultiply makes it.
void PremultiplyRow(uchar* row, int width);

}  // namespace vantrel
