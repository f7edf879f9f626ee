#include "display/picture_cache.h"
#include "display/early_picture.h"
#include "platform/file_name_bytes.h"

#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"
#include "platform/memory_status.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace vantrel {

namespace {
// Values of LoadPicsToMem.
constexpr int MemoryPreloadNext = 1;
constexpr int MemoryAll = 2;
// Values of SortType that matter here.
constexpr int SortNone = 0;
constexpr int SortRandom = 5;
// Memory mode 0 keeps this many pictures shown.
constexpr size_t RecentCount = 2;
// Memory mode 2's budget of screen rasters: at most this many screens, and at most this share of
// the available memory.
constexpr int MaxScreens = 8;
// Memory mode 1's window, and the least of mode 2's: the picture shown, two ahead, one behind.
constexpr int PreloadScreens = 4;
constexpr quint64 MemoryShare = 8;
// Pool priorities: the picture a paint waits for before every neighbour.
constexpr int PriorityShown = 1000;
constexpr int PriorityAhead = 100;

const QString PreloadStatusText = QStringLiteral("    Loading next to mem... ");

bool HoldsInList(int mode) { return mode == MemoryPreloadNext || mode == MemoryAll; }

// Reads an entry into its own slot, turned as the entry says, unless it is there already.
void LoadIntoSlot(CPictureItem& item) {
    if (!item.inMemory) item.LoadImage();
}

bool SameRequest(const CPictureImage::RasterRequest& a, const CPictureImage::RasterRequest& b) {
    return a.bytes.constData() == b.bytes.constData() && a.turns == b.turns && a.drawSize == b.drawSize;
}

enum Phase : int { Queued, Running, Cancelled, Done };
}  // namespace

// Shared by a job's entry and its worker.
struct CPictureCache::JobState {
    std::atomic<int> phase{Queued};
    std::stop_source stop;                  // asked for once the job's picture is no longer wanted
    QImage raster;                          // written by the worker before Done
    std::unique_ptr<CPictureImage> loaded;  // a load's picture, also written before Done
    QSemaphore finished;                    // released once when the worker is done (or skipped the job)
};

int NextIndex(int current, int count) {
    if (count <= 0) return -1;
    return current + 1 > count - 1 ? 0 : current + 1;
}

int PreviousIndex(int current, int count) {
    if (count <= 0) return -1;
    return current - 1 < 0 ? count - 1 : current - 1;
}

int PreloadIndex(int current, int previous, int count) {
    // A step across the ends counts in the direction it was made, either way round.
    bool forward = previous < current;
    if (previous == count - 1 && current == 0)
        forward = true;
    else if (previous == 0 && current == count - 1 && count > 2)
        forward = false;
    return forward ? NextIndex(current, count) : PreviousIndex(current, count);
}

CPictureCache::CPictureCache(CVantrelSettings& settings, CSlideShow& show, PictureCacheHost& host)
    : settings(settings), show(show), host(host), early(CEarlyPicture::Started()) {
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

void CPictureCache::EarlyDrawSize(const DrawSizeOf& drawSizeOf) {
    if (!early || !drawSizeOf) return;
    // As the first picture will be laid out: not zoomed, not panned.
    const CPictureItem fresh;
    early->DecodeAt(drawSizeOf(fresh));
}

std::unique_ptr<CPictureImage> CPictureCache::TakeEarly(const CPictureItem& item) {
    CEarlyPicture* const picture = std::exchange(early, nullptr);
    if (!picture) return nullptr;
    const QString path = picture->Path();
    const bool same =
        item.rotation % 4 == 0 && !path.isEmpty() &&
        (item.path == path || QFileInfo(item.path).absoluteFilePath() == QFileInfo(path).absoluteFilePath());
    if (same) return picture->Take();
    picture->Discard();
    return nullptr;
}

CPictureCache::~CPictureCache() {
    for (Job& job : jobs) Stop(job);
    pool.waitForDone();
}

int CPictureCache::EntryAt(int position) const {
    const int count = show.Pictures().Count();
    if (position < 0 || position >= count) return -1;
    if (settings.SortType == SortNone) return position;
    if (settings.SortType == SortRandom) return -1;
    return show.LookupPicture(position);
}

void CPictureCache::NothingShown() {
    for (Recent& recent : recents) evictedDecodes += recent.image->DecodeCount();
    recents.clear();
}

int CPictureCache::DecodeCount() const {
    int decodes = evictedDecodes;
    for (const Recent& recent : recents) decodes += recent.image->DecodeCount();
    return decodes;
}

bool CPictureCache::HeldAhead(int index) const {
    if (!HoldsInList(settings.LoadPicsToMem) || index < 0 || index >= show.Pictures().Count()) return false;
    const CPictureItem& item = show.Pictures().At(index);
    return item.inMemory && item.image.IsLoaded();
}

CPictureImage& CPictureCache::RecentPicture(const CPictureItem& item) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(EncodeBytes(item.path).constData(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.inode = info.st_ino;
    }
    auto found = std::find_if(recents.begin(), recents.end(),
                              [&](const Recent& r) { return r.path == item.path && r.rotation == item.rotation; });
    if (found == recents.end()) {
        std::unique_ptr<CPictureImage> image = TakeEarly(item);
        const bool taken = image != nullptr;
        if (recents.size() >= RecentCount) {
            // The oldest object takes the new picture: the rasters it keeps are pages already
            // mapped for the next decode (its decode count goes on with it).
            if (image)
                evictedDecodes += recents.back().image->DecodeCount();
            else
                image = std::move(recents.back().image);
            recents.pop_back();
        }
        if (!image) image = std::make_unique<CPictureImage>();
        recents.insert(recents.begin(),
                       Recent{item.path, item.rotation, taken ? stamp : FileStamp{}, std::move(image)});
        found = recents.begin();
    } else if (found != recents.begin()) {
        std::rotate(recents.begin(), found, found + 1);
        found = recents.begin();
    }
    Recent& recent = *found;
    if (!recent.image->IsLoaded() || recent.stamp != stamp || stamp.size < 0) {
        item.LoadTurned(*recent.image);
        recent.stamp = stamp;
    }
    return *recent.image;
}

CPictureCache::Job* CPictureCache::FindJob(const CPictureImage::RasterRequest& request) {
    for (Job& job : jobs)
        if (!job.load && SameRequest(job.request, request) && job.state->phase.load() != Cancelled) return &job;
    return nullptr;
}

CPictureCache::Job* CPictureCache::FindLoad(int index, const CPictureItem& item) {
    for (Job& job : jobs)
        if (job.load && job.index == index && job.path == item.path && job.rotation == item.rotation &&
            job.state->phase.load() != Cancelled)
            return &job;
    return nullptr;
}

CPictureCache::Job& CPictureCache::Start(Job job) {
    job.id = nextJob++;
    job.state = std::make_shared<JobState>();
    ++jobsStarted;
    jobs.push_back(std::move(job));
    if (jobs.back().ahead)
        LaunchWaiting();
    else
        Launch(jobs.back());
    return jobs.back();
}

void CPictureCache::Launch(Job& job) {
    job.started = true;
    ++jobsLaunched;
    pool.start(
        [this, id = job.id, index = job.index, state = job.state, request = job.request, load = job.load,
         path = job.path, rotation = job.rotation, rule = job.rule, hook = decodeHook,
         stoppableHook = stoppableDecodeHook] {
            int queued = Queued;
            if (state->phase.compare_exchange_strong(queued, Running)) {
                const std::stop_token stop = state->stop.get_token();
                if (hook) hook(index);
                if (stoppableHook) stoppableHook(index, stop);
                bool decoded = false;
                try {
                    RasterPool rasters;
                    if (load) {
                        // The file is read, turned and decoded here: the window's thread only takes
                        // the picture over.
                        auto image = std::make_unique<CPictureImage>();
                        if (CPictureItem::LoadTurned(path, rotation, *image) && rule && !stop.stop_requested()) {
                            if (const auto raster = image->RequestRaster(rule(image->GetSize()))) {
                                ++decodesRun;
                                decoded = true;
                                QImage made = CPictureImage::RenderRaster(*raster, rasters, stop);
                                // A stopped decode is no failure of the picture's.
                                if (!made.isNull() || !stop.stop_requested())
                                    image->AdoptRaster(*raster, std::move(made));
                            }
                        }
                        state->loaded = std::move(image);
                    } else {
                        ++decodesRun;
                        decoded = true;
                        state->raster = CPictureImage::RenderRaster(request, rasters, stop);
                    }
                } catch (...) {
                    // Out of memory: nothing is delivered; the paint reads or decodes again itself.
                    state->loaded.reset();
                    state->raster = QImage();
                }
                if (decoded && stop.stop_requested()) ++decodesStopped;
                state->phase.store(Done);
            }
            state->finished.release();
            // The cache outlives every worker (it waits for them), and a queued call dies with
            // its context.
            QMetaObject::invokeMethod(
                &context, [this, id] { Deliver(id); }, Qt::QueuedConnection);
        },
        job.priority);
}

int CPictureCache::AheadRunning(bool far) const {
    return int(std::count_if(jobs.begin(), jobs.end(),
                             [far](const Job& job) { return job.ahead && job.started && job.far == far; }));
}

void CPictureCache::LaunchWaiting(bool stepped) {
    const auto waiting = [](const Job& job) { return job.ahead && !job.started && job.state->phase.load() == Queued; };
    // The nearest first (the highest priority; the earliest of equals).
    const auto launch = [&](bool far, int running, int atOnce) {
        for (; running < atOnce; ++running) {
            Job* next = nullptr;
            for (Job& job : jobs)
                if (job.far == far && waiting(job) && (!next || job.priority > next->priority)) next = &job;
            if (!next) return;
            Launch(*next);
        }
    };
    launch(false, AheadRunning(false), aheadAtOnce);
    // Right after a step the far ones go beside the near ones, unless a paint waits for a raster.
    if (stepped) {
        if (std::none_of(jobs.begin(), jobs.end(), [](const Job& job) { return !job.ahead; }))
            launch(true, AheadRunning(false) + AheadRunning(true), aheadAtOnce);
        return;
    }
    // In a burst of steps the keys run towards them: they go on as the workers come free.
    if (bursting && askedAt.isValid() && askedAt.elapsed() < burstMs) {
        launch(true, AheadRunning(false) + AheadRunning(true), aheadAtOnce);
        return;
    }
    // Else only once the keys rest and nothing nearer is on its way.
    const bool resting = !askedAt.isValid() || askedAt.elapsed() >= farIdleMs;
    if (resting && std::none_of(jobs.begin(), jobs.end(), [](const Job& job) { return !job.far; }))
        launch(true, AheadRunning(true), farAtOnce);
}

CPictureImage* CPictureCache::SlotOf(const Job& job) {
    if (job.index >= 0) {
        if (job.index >= show.Pictures().Count()) return nullptr;
        CPictureItem& item = show.Pictures().At(job.index);
        return item.inMemory ? &item.image : nullptr;
    }
    for (Recent& recent : recents)
        if (recent.image->HoldsBytes(job.request.bytes)) return recent.image.get();
    return nullptr;
}

bool CPictureCache::Take(Job& job) {
    if (job.state->phase.load() != Done || job.state->stop.stop_requested()) return false;
    // A neighbour's picture is kept only while the neighbour is still in the window.
    if (job.index >= 0 && !job.awaited && std::find(window.begin(), window.end(), job.index) == window.end() &&
        job.index != EntryAt(show.Current()))
        return false;
    if (job.load) {
        if (!job.state->loaded || job.index < 0 || job.index >= show.Pictures().Count()) return false;
        CPictureItem& item = show.Pictures().At(job.index);
        // The entry may have turned or been held meanwhile.
        if (item.inMemory || item.path != job.path || item.rotation != job.rotation) return false;
        item.image.TakeFrom(*job.state->loaded);
        item.inMemory = item.image.IsLoaded() ? 1 : 0;
        return true;
    }
    CPictureImage* slot = SlotOf(job);
    return slot && slot->AdoptRaster(job.request, std::move(job.state->raster));
}

void CPictureCache::Forget(std::uint64_t id) {
    const auto found = std::find_if(jobs.begin(), jobs.end(), [id](const Job& job) { return job.id == id; });
    if (found == jobs.end()) return;
    jobs.erase(found);
    LaunchWaiting();
}

bool CPictureCache::Cancel(Job& job) {
    int queued = Queued;
    return job.state->phase.compare_exchange_strong(queued, Cancelled);
}

void CPictureCache::Stop(Job& job) {
    if (!Cancel(job)) job.state->stop.request_stop();
}

std::vector<CPictureCache::Job>::iterator CPictureCache::Drop(std::vector<Job>::iterator job) {
    Stop(*job);
    return jobs.erase(job);
}

void CPictureCache::Deliver(std::uint64_t id) {
    const auto found = std::find_if(jobs.begin(), jobs.end(), [id](const Job& job) { return job.id == id; });
    if (found == jobs.end()) return;  // taken by a paint already
    const bool taken = Take(*found);
    const bool awaited = found->awaited;
    Forget(id);
    if (taken && awaited && arrived) arrived();
}

void CPictureCache::NoteAsked(int index) {
    if (index == lastAsked && askedAt.isValid()) return;  // a repaint
    bursting = askedAt.isValid() && askedAt.elapsed() < burstMs;
    lastAsked = index;
    askedAt.start();
    // Pictures asked for before and stepped over: what has not started never will; what runs is
    // stopped in a burst, else taken only if its picture is still near.
    for (auto job = jobs.begin(); job != jobs.end();) {
        if (!job->awaited) {
            ++job;
            continue;
        }
        job->awaited = false;
        if (bursting || Cancel(*job))
            job = Drop(job);
        else
            ++job;
    }
    LaunchWaiting();
}

bool CPictureCache::Await(Job& job, bool cheap, bool mayWait) {
    // A cheap picture is waited for whatever it takes; a dear one only briefly, then the paint
    // shows "Loading..." and the arrival brings the next paint.
    if (cheap) {
        job.state->finished.acquire();
    } else if (!job.state->finished.tryAcquire(1, mayWait ? graceMs : 0)) {
        job.awaited = true;
        return false;
    }
    job.state->finished.release();
    job.awaited = true;  // taken whatever the window
    return true;
}

CPictureImage* CPictureCache::PictureFor(int index) {
    CPictureItem& item = show.Pictures().At(index);
    if (!HoldsInList(settings.LoadPicsToMem)) {
        // No pictures held in the list (mode 0): the file is read for the paint; only the pictures
        // last shown stay with the cache.
        if (item.inMemory) {
            item.image.Free();
            item.inMemory = 0;
        }
        NoteAsked(index);
        return &RecentPicture(item);
    }
    NothingShown();
    NoteAsked(index);
    if (early) {
        // Mode 2's loader has read the file too: the early picture, decoded already, replaces it.
        std::unique_ptr<CPictureImage> image = TakeEarly(item);
        if (image && image->IsLoaded()) {
            item.image.TakeFrom(*image);
            item.inMemory = 1;
        }
    }
    // Held, or its file known not to show (until it leaves the window).
    if (item.inMemory || item.image.Failure() != PictureFailure::None) return &item.image;
    Job* job = FindLoad(index, item);
    if (job && Cancel(*job)) {
        // Not started: read here instead, still once.
        Forget(job->id);
        job = nullptr;
    }
    if (!job) {
        LoadIntoSlot(item);
        return &item.image;
    }
    const std::uint64_t id = job->id;
    if (!Await(*job, false, !bursting)) return nullptr;
    Take(*job);
    Forget(id);
    if (!item.inMemory && item.image.Failure() == PictureFailure::None) LoadIntoSlot(item);  // nothing delivered
    return &item.image;
}

bool CPictureCache::Prepare(int index, CPictureImage& image, QSize drawSize) {
    const std::optional<CPictureImage::RasterRequest> request = image.RequestRaster(drawSize);
    // Nothing to make, the raster is there, or the format decodes on this thread only.
    if (!request) return true;
    const bool cheap = qint64(request->natural.width()) * request->natural.height() <= inlinePixels;
    Job* job = FindJob(*request);
    if (job && Cancel(*job)) {
        // Queued behind neighbours: it goes first instead (it has not started, so it is still
        // decoded once).
        Forget(job->id);
        job = nullptr;
    }
    if (!job) {
        if (cheap) return true;  // decoded at the draw
        Job shown;
        shown.index = HoldsInList(settings.LoadPicsToMem) ? index : -1;
        shown.request = *request;
        shown.priority = PriorityShown;
        job = &Start(std::move(shown));
    }
    if (!Await(*job, cheap, !bursting)) return false;
    const std::uint64_t id = job->id;
    Take(*job);
    Forget(id);
    return true;
}

void CPictureCache::Shown(int index, QSize screen, DrawSizeOf drawSizeOf) {
    if (!HoldsInList(settings.LoadPicsToMem)) {
        window.clear();
        CancelDistantJobs();
        return;
    }
    plan = {index, show.Current(), screen, std::move(drawSizeOf)};
    if (planQueued) return;
    planQueued = true;
    // Queued, so it runs once the paint is over and its picture is on screen; with a delay, once
    // the display has had the time to copy it there.
    const auto prepare = [this] {
        planQueued = false;
        RunScheduledPreparation();
    };
    if (preparationDelayMs > 0)
        QTimer::singleShot(preparationDelayMs, &context, prepare);
    else
        QMetaObject::invokeMethod(&context, prepare, Qt::QueuedConnection);
}

void CPictureCache::RunScheduledPreparation() {
    // A step made since then brings its own paint, and with it its own preparation.
    if (!HoldsInList(settings.LoadPicsToMem) || show.Current() != plan.position) return;
    if (plan.shownIndex < 0 || plan.shownIndex >= show.Pictures().Count()) return;
    // In a burst of steps nothing new is started for the pictures around (the keys go past them);
    // once the keys pause, the preparation runs in full, but not beside the last picture's own
    // decode: its arrival repaints, and that paint's preparation starts the neighbours.
    const bool burst = bursting && askedAt.isValid() && askedAt.elapsed() < burstMs;
    const bool shownComing = bursting && std::any_of(jobs.begin(), jobs.end(), [this](const Job& job) {
                                 return job.awaited && job.index == plan.shownIndex;
                             });
    try {
        PrepareAhead(plan.shownIndex, !burst && !shownComing);
    } catch (...) {
        if (reportError) reportError();
    }
    if (burst && !pauseAwaited) {
        pauseAwaited = true;
        QTimer::singleShot(burstMs, &context, [this] {
            pauseAwaited = false;
            RunScheduledPreparation();
        });
    }
}

std::vector<int> CPictureCache::WindowAround(int shownIndex, QSize screen) const {
    const int count = show.Pictures().Count();
    const int current = show.Current();
    const int step = PreloadIndex(current, show.Previous(), count) == NextIndex(current, count) ? 1 : -1;
    int screens = PreloadScreens;
    if (settings.LoadPicsToMem == MemoryAll) {
        const quint64 screenBytes = std::max<quint64>(1, quint64(screen.width()) * quint64(screen.height()) * 4);
        const quint64 share = ProcMemoryStatus().Query().availPhys / MemoryShare;
        screens = static_cast<int>(std::clamp<quint64>(share / screenBytes, PreloadScreens, MaxScreens));
    }
    // The picture on screen, the next one in the direction of travel and the one behind, then two
    // ahead for each one behind.
    std::vector<int> offsets{0, step, -step};
    for (int ahead = 2, behind = 2; int(offsets.size()) < screens;) {
        offsets.push_back(ahead++ * step);
        if (int(offsets.size()) < screens) offsets.push_back(ahead++ * step);
        if (int(offsets.size()) < screens) offsets.push_back(-behind++ * step);
    }
    std::vector<int> entries{shownIndex};
    for (const int offset : offsets) {
        if (int(entries.size()) >= count) break;
        const int position = ((current + offset) % count + count) % count;
        const int entry = EntryAt(position);
        if (entry >= 0 && std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    }
    return entries;
}

void CPictureCache::CancelDistantJobs() {
    for (auto job = jobs.begin(); job != jobs.end();) {
        // Memory mode 0's own slots keep the pictures last shown: a step back shows them.
        const bool near = job->awaited || (job->index < 0 && SlotOf(*job)) ||
                          (job->index >= 0 && std::find(window.begin(), window.end(), job->index) != window.end());
        if (near)
            ++job;
        else
            job = Drop(job);
    }
    LaunchWaiting();
}

void CPictureCache::PrepareAhead(int shownIndex, bool startJobs) {
    const bool preloadNext = settings.LoadPicsToMem == MemoryPreloadNext;
    if (preloadNext) host.SetStatusText(PreloadStatusText, true);
    window = WindowAround(shownIndex, plan.screen);
    CancelDistantJobs();
    for (size_t rank = 0; rank < window.size(); ++rank) {
        const int index = window[rank];
        CPictureItem& item = show.Pictures().At(index);
        if (!plan.drawSizeOf || !startJobs) break;
        Job ahead;
        ahead.index = index;
        ahead.priority = PriorityAhead - int(rank);
        ahead.ahead = true;
        ahead.far = rank >= size_t(PreloadScreens);
        // A job on its way already takes its turn by where its picture now lies.
        const auto keep = [&](Job* existing) {
            if (existing && existing->ahead) {
                existing->far = ahead.far;
                existing->priority = ahead.priority;
            }
            return existing != nullptr;
        };
        if (!item.inMemory) {
            // Read on a worker, unless its file is known not to show or it is on its way.
            if (item.image.Failure() != PictureFailure::None || keep(FindLoad(index, item))) continue;
            ahead.load = true;
            ahead.path = item.path;
            ahead.rotation = item.rotation;
            ahead.rule = plan.drawSizeOf(item);
            Start(std::move(ahead));
            continue;
        }
        const std::optional<CPictureImage::RasterRequest> request =
            item.image.RequestRaster(plan.drawSizeOf(item)(item.image.GetSize()));
        if (!request || keep(FindJob(*request))) continue;
        ahead.request = *request;
        Start(std::move(ahead));
    }
    LaunchWaiting(startJobs);
    if (std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.far && !job.started; }))
        QTimer::singleShot(farIdleMs, &context, [this] { LaunchWaiting(); });
    // Outside the window: mode 1 frees the pictures (and forgets files that did not show), mode 2
    // keeps their bytes only.
    for (int i = 0; i < show.Pictures().Count(); ++i) {
        if (std::find(window.begin(), window.end(), i) != window.end()) continue;
        CPictureItem& item = show.Pictures().At(i);
        if (preloadNext) {
            if (!item.inMemory && item.image.Failure() == PictureFailure::None) continue;
            item.image.Free();
            item.inMemory = 0;
        } else if (item.inMemory) {
            item.image.DropRaster();
        }
    }
    if (preloadNext) host.RestoreStatusText();
}

void CPictureCache::ForgetDecoded() {
    // Work under way was for the old decoding: what has not started is cancelled, what has is
    // stopped.
    for (Job& job : jobs) Stop(job);
    jobs.clear();
    window.clear();
    NothingShown();
    for (int i = 0; i < show.Pictures().Count(); ++i) {
        CPictureItem& item = show.Pictures().At(i);
        if (!item.inMemory) continue;
        item.image.Free();
        item.inMemory = 0;
    }
}

}  // namespace vantrel
