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

// The runs of one stream: every marker segment of the file (tables, frame, restart interval ...)
// and `scans` of its scans, in the file's order.
struct JpegStage {
    std::vector<JpegPiece> pieces;
    int scans = 0;
};

// A progressive frame of three components split into one stream per component. In a progressive
// frame every AC scan carries one component and only DC scans interleave, so the stream of
// component k holds every DC scan and the AC scans of component k alone: decoded on its own it
// gives exactly the coefficients of component k that the whole file gives, and the three decode
// on three threads at once.
//
// Each component's stream is further cut between its scans into stages: stage s holds the marker
// segments and a run of the component's scans, and carries on from the coefficients the stages
// before it leave. A scan of a row of blocks needs only what the scans before it left in that same
// row, so the stages of one stream run at once, each a row behind the one before it, and the
// stream takes about as long as its longest stage instead of all of them in a row.
using ComponentStreams = std::array<std::vector<JpegStage>, 3>;

// The streams of a well-formed, complete progressive Huffman-coded frame of three components,
// whose scans bring every coefficient of every component to its full precision and which ends
// with its end marker. Nothing for any other file (baseline, one or four components, arithmetic
// coding, a cut file, scans out of order, a scan header that does not parse, quantization tables
// changed after the first scan ...): those take the one-stream decode. With every coefficient
// complete a one-stream decode does no block smoothing, so neither need the streams.
//
// `stages`: at most this many stages in all (at least one a component, at most one a scan), given
// to the streams with the most cost a stage, each stream cut where its largest stage costs least
// (a stage reads its scans one after another: a scan a stage where the budget allows). A scan costs its
// entropy data and a visit to each block of each of its components: a DC scan has few bytes but
// visits every block of the frame, a refinement scan every coefficient of its band.
std::optional<ComponentStreams> SplitComponentStreams(const QByteArray& bytes, int stages = 3);

// A well-formed, complete progressive Huffman-coded frame of one component (greyscale), as above,
// cut into at most `stages` stages of the one stream; nothing for any other file.
std::optional<std::vector<JpegStage>> SplitScanStages(const QByteArray& bytes, int stages);

// Cuts `costs` (a stream's scans, in order) into `stages` runs so that the largest run's total is
// least; returns the stage of each scan (0 for the first, non-decreasing, every stage non-empty).
std::vector<int> CutIntoStages(const std::vector<qsizetype>& costs, int stages);

}  // namespace vantrel
