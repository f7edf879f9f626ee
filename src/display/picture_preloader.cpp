#include "display/picture_preloader.h"

#include <QPromise>

#include <memory>
#include <utility>

namespace vantrel {

CPicturePreloader::CPicturePreloader(std::function<CPictureImage*(int)> slotAt) : slotAt(std::move(slotAt)) {
    pool.setMaxThreadCount(1);
    QObject::connect(&watcher, &QFutureWatcher<QImage>::finished, [this] { Deliver(); });
}

CPicturePreloader::~CPicturePreloader() {
    watcher.disconnect();
    pool.clear();
    pool.waitForDone();
}

bool CPicturePreloader::Matches(const Job& pending, int index, const CPictureImage::RasterRequest& request) const {
    return pending.index == index && pending.request.bytes.constData() == request.bytes.constData() &&
           pending.request.turns == request.turns && pending.request.drawSize == request.drawSize;
}

bool CPicturePreloader::Request(int index, QSize drawSize) {
    CPictureImage* slot = slotAt(index);
    if (!slot) return false;
    std::optional<CPictureImage::RasterRequest> request = slot->RequestRaster(drawSize);
    if (!request) return false;
    if (job && Matches(*job, index, *request)) return true;

    // A job still queued is for a picture no longer wanted next; one already decoding runs out
    // (the decoder cannot be stopped midway) and its result is let go.
    pool.clear();
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    job = Job{index, *request, promise->future()};
    pool.start([promise, request = *request] {
        promise->addResult(CPictureImage::RenderRaster(request));
        promise->finish();
    });
    watcher.setFuture(job->future);
    return true;
}

bool CPicturePreloader::Collect(int index, QSize drawSize) {
    if (!job) return false;
    CPictureImage* slot = slotAt(index);
    if (!slot) return false;
    const std::optional<CPictureImage::RasterRequest> request = slot->RequestRaster(drawSize);
    if (!request || !Matches(*job, index, *request)) return false;
    job->future.waitForFinished();
    const bool taken = !job->future.isCanceled() && job->future.resultCount() > 0 &&
                       slot->AdoptRaster(job->request, job->future.result());
    job.reset();
    return taken;
}

void CPicturePreloader::Deliver() {
    // Runs on the owner's thread once the watched job is done; a job taken by Collect is gone.
    if (!job || !job->future.isFinished()) return;
    if (!job->future.isCanceled() && job->future.resultCount() > 0) {
        if (CPictureImage* slot = slotAt(job->index)) slot->AdoptRaster(job->request, job->future.result());
    }
    job.reset();
}

}  // namespace vantrel
