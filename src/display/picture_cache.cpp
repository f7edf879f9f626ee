#include "display/picture_cache.h"

#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"

#include <QFile>

#include <sys/stat.h>

#include <utility>

namespace vantrel {

namespace {
// Values of LoadPicsToMem.
constexpr int MemoryPreloadNext = 1;
constexpr int MemoryAll = 2;
// Values of SortType that matter here.
constexpr int SortNone = 0;
constexpr int SortRandom = 5;

const QString PreloadStatusText = QStringLiteral("    Loading next to mem... ");

bool HoldsInList(int mode) { return mode == MemoryPreloadNext || mode == MemoryAll; }

// Reads an entry into its own slot, turned as the entry says, unless it is there already.
void LoadIntoSlot(CPictureItem& item) {
    if (!item.inMemory) item.LoadImage();
}
}  // namespace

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
    : settings(settings), show(show), host(host), preloader([this](int index) -> CPictureImage* {
          if (index < 0 || index >= this->show.pictures.Count()) return nullptr;
          CPictureItem& item = this->show.pictures.At(index);
          return item.inMemory ? &item.image : nullptr;
      }) {}

int CPictureCache::EntryAt(int position) const {
    const int count = show.pictures.Count();
    if (position < 0 || position >= count) return -1;
    if (settings.SortType == SortNone) return position;
    if (settings.SortType == SortRandom) return -1;
    return show.LookupPicture(position);
}

CPictureImage& CPictureCache::PictureFor(int index) {
    CPictureItem& item = show.pictures.At(index);
    if (HoldsInList(settings.LoadPicsToMem)) {
        recent.Free();
        LoadIntoSlot(item);
        return item.image;
    }
    // No pictures held in the list (mode 0): the file is read for the paint; only the picture on
    // screen stays with the cache, so that a repaint of it decodes nothing.
    if (item.inMemory) {
        item.image.Free();
        item.inMemory = 0;
    }
    return RecentPicture(item);
}

void CPictureCache::BeforeDraw(int index, QSize drawSize) {
    if (HoldsInList(settings.LoadPicsToMem)) preloader.Collect(index, drawSize);
}

void CPictureCache::NothingShown() { recent.Free(); }

bool CPictureCache::HeldAhead(int index) const {
    if (!HoldsInList(settings.LoadPicsToMem) || index < 0 || index >= show.pictures.Count()) return false;
    const CPictureItem& item = show.pictures.At(index);
    return item.inMemory && item.image.IsLoaded();
}

CPictureImage& CPictureCache::RecentPicture(const CPictureItem& item) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(item.path).constData(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.inode = info.st_ino;
    }
    const bool same = recent.IsLoaded() && recentPath == item.path && recentRotation == item.rotation &&
                      recentStamp == stamp && stamp.size >= 0;
    if (!same) {
        item.LoadTurned(recent);
        recentPath = item.path;
        recentRotation = item.rotation;
        recentStamp = stamp;
    }
    return recent;
}

void CPictureCache::Shown(int index, DrawSizeOf drawSizeOf) {
    if (settings.LoadPicsToMem == MemoryAll) {
        KeepRasterOf(index);
        return;
    }
    if (settings.LoadPicsToMem != MemoryPreloadNext) return;
    plan = {index, show.current, std::move(drawSizeOf)};
    if (planQueued) return;
    planQueued = true;
    // Queued, so it runs once the paint is over and its picture is on screen.
    QMetaObject::invokeMethod(
        &planContext,
        [this] {
            planQueued = false;
            RunScheduledPreparation();
        },
        Qt::QueuedConnection);
}

void CPictureCache::RunScheduledPreparation() {
    // A step made since then brings its own paint, and with it its own preparation.
    if (settings.LoadPicsToMem != MemoryPreloadNext || show.current != plan.position) return;
    if (plan.shownIndex < 0 || plan.shownIndex >= show.pictures.Count()) return;
    try {
        PrepareAhead(plan.shownIndex);
    } catch (...) {
        if (reportError) reportError();
    }
}

void CPictureCache::PrepareAhead(int shownIndex) {
    host.SetStatusText(PreloadStatusText, true);
    const int index = EntryAt(PreloadIndex(show.current, show.previous, show.pictures.Count()));
    if (index >= 0) {
        CPictureItem& next = show.pictures.At(index);
        LoadIntoSlot(next);
        if (next.inMemory && plan.drawSizeOf) preloader.Request(index, plan.drawSizeOf(next));
    }
    FreeDistantPictures(shownIndex);
    host.RestoreStatusText();
}

void CPictureCache::FreeDistantPictures(int shownIndex) {
    // Kept: the picture on screen and its neighbours by display position, wrapping at the ends, so
    // that the preparation of the first picture from the last one is not freed straight away.
    const int count = show.pictures.Count();
    const int next = EntryAt(NextIndex(show.current, count));
    const int before = EntryAt(PreviousIndex(show.current, count));
    for (int i = 0; i < count; ++i) {
        CPictureItem& item = show.pictures.At(i);
        if (!item.inMemory || i == shownIndex || i == next || i == before) continue;
        item.image.Free();
        item.inMemory = 0;
    }
}

void CPictureCache::ForgetDecoded() {
    recent.Free();
    recentPath.clear();
    rasterIndex = -1;
    for (int i = 0; i < show.pictures.Count(); ++i) {
        CPictureItem& item = show.pictures.At(i);
        if (!item.inMemory) continue;
        item.image.Free();
        item.inMemory = 0;
    }
}

void CPictureCache::KeepRasterOf(int index) {
    if (rasterIndex != index && rasterIndex >= 0 && rasterIndex < show.pictures.Count())
        show.pictures.At(rasterIndex).image.DropRaster();
    rasterIndex = index;
}

}  // namespace vantrel
