#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace vantrel {

// Reduces a 32-bit raster to a smaller size by area averaging: each target pixel is the mean of
// the source area it covers, partly covered source pixels weighted by their share. Every source
// pixel counts, so nothing aliases. Rows of the target can be made in any order and on several
// threads at once (the reducer itself is read-only).
class AreaReducer {
public:
    // `target` is at most `source` on each side; both are non-empty.
    AreaReducer(QSize source, QSize target);

    // The source rows that target rows [0, targetRowEnd) read: rows [0, result).
    int SourceRowsFor(int targetRowEnd) const;
    // Makes target rows [firstRow, endRow) from `source` (source size, 4 bytes a pixel) into
    // `target` (target size, 4 bytes a pixel). Each byte lane is averaged on its own, so the byte
    // order does not matter and an opaque alpha lane stays opaque. `scratch` is the caller's, one
    // per thread.
    void Reduce(const QImage& source, QImage& target, int firstRow, int endRow, std::vector<quint32>& scratch) const;

private:
    // For each target index: the first source index it covers, how many, and where their weights
    // start in `weights`. The weights of one target index add up to exactly kUnit.
    struct Axis {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset;
        std::vector<quint32> weights;
    };
    static Axis Weights(int from, int to);

    Axis columns;
    Axis rows;
};

}  // namespace vantrel
