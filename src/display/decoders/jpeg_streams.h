#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace vantrel {

// A run of bytes of a JPEG file: a stream made of runs reads them one after another.
struct JpegPiece {
    qsizetype offset = 0;
    qsizetype length = 0;
};

// A progressive frame of three components split into one stream per component. In a progressive
// frame every AC scan carries one component and only DC scans interleave, so the stream of
// component k holds every marker segment (tables, frame, restart interval ...), every DC scan and
// the AC scans of component k alone: decoded on its own it gives exactly the coefficients of
// component k that the whole file gives, and the three decode on three threads at once.
using ComponentStreams = std::array<std::vector<JpegPiece>, 3>;

// The streams of a well-formed, complete progressive Huffman-coded frame of three components,
// whose scans bring every coefficient of every component to its full precision and which ends
// with its end marker. Nothing for any other file (baseline, one or four components, arithmetic
// coding, a cut file, scans out of order, a scan header that does not parse ...): those take the
// one-stream decode. With every coefficient complete a one-stream decode does no block smoothing,
// so neither need the streams.
std::optional<ComponentStreams> SplitComponentStreams(const QByteArray& bytes);

}  // namespace vantrel
