#pragma once

#include "display/picture_image.h"

#include <QFutureWatcher>
#include <QImage>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace vantrel {

// Makes the screen-sized raster of the picture that comes next on a worker thread, so the key that
// shows it only draws. Requests, results and every change of a picture slot stay on the thread
// that owns the slots; the worker sees only shared read-only copies of the encoded bytes.
class CPicturePreloader {
public:
    // `slotAt` finds the slot of a list index now (nullptr when there is none); results are handed
    // to the slot found when they arrive.
    explicit CPicturePreloader(std::function<CPictureImage*(int index)> slotAt);
    // Waits for a job that has started; one not yet started is dropped.
    ~CPicturePreloader();
    CPicturePreloader(const CPicturePreloader&) = delete;
    CPicturePreloader& operator=(const CPicturePreloader&) = delete;

    // Starts making the raster of the slot at `index` for a draw of drawSize, unless it is there
    // or on its way. A request that has not started yet gives way to this one. False when nothing
    // was started (nothing held, raster ready, or a format that decodes on this thread only).
    bool Request(int index, QSize drawSize);
    // Before the slot at `index` is drawn at drawSize: when a job is making exactly that raster,
    // waits for it and hands it over, so it is not decoded twice. True when a raster was taken.
    bool Collect(int index, QSize drawSize);
    // A job is on its way (started or queued).
    bool IsBusy() const { return job.has_value(); }

private:
    struct Job {
        int index = -1;
        CPictureImage::RasterRequest request;
        QFuture<QImage> future;
    };
    bool Matches(const Job& pending, int index, const CPictureImage::RasterRequest& request) const;
    void Deliver();

    std::function<CPictureImage*(int)> slotAt;
    QThreadPool pool;  // one worker: pictures are decoded one at a time, the newest wanted first
    std::optional<Job> job;
    QFutureWatcher<QImage> watcher;
};

}  // namespace vantrel
