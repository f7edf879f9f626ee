#include "display/decoders/fitted_raster.h"

#include "display/decoders/area_reducer.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace vantrel {

namespace {

constexpr int kReducingThreads = 3;
constexpr qint64 kThreadedPixels = 256 * 1024;  // target pixels worth more than one thread

}  // namespace

QImage FittedRaster(QImage full, QSize target) {
    if (full.isNull()) return {};
    const bool alpha = full.hasAlphaChannel();
    // A view of the decoder's memory in the right format is read in place.
    full.convertTo(alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    const QSize wanted(std::clamp(target.width(), 1, full.width()), std::clamp(target.height(), 1, full.height()));
    QImage fitted;
    if (wanted == full.size()) {
        fitted = full.copy();  // `full` may be a view of the decoder's memory
    } else {
        fitted = QImage(wanted, full.format());
        if (fitted.isNull()) return {};
        const AreaReducer reducer(full.size(), wanted);
        const auto reduce = [&](int first, int end) {
            std::vector<float> scratch;
            reducer.Reduce(full.constBits(), full.bytesPerLine(), fitted.bits(), fitted.bytesPerLine(), first, end,
                           scratch);
        };
        const int threads = qint64(wanted.width()) * wanted.height() >= kThreadedPixels ? kReducingThreads : 1;
        std::vector<std::thread> helpers;
        const int rows = wanted.height();
        for (int t = 1; t < threads; ++t) helpers.emplace_back(reduce, rows * t / threads, rows * (t + 1) / threads);
        reduce(0, rows / threads);
        for (std::thread& helper : helpers) helper.join();
    }
    fitted.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return fitted;
}

}  // namespace vantrel
