#pragma once

#include "display/picture_image.h"
#include "display/picture_preloader.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

namespace vantrel {

struct CPictureItem;
class CSlideShow;
class CVantrelSettings;

// What the cache tells the window around it.
class PictureCacheHost {
public:
    virtual ~PictureCacheHost() = default;
    // The toolbar's status text: replace (and remember) or append; Restore brings the remembered
    // text back.
    virtual void SetStatusText(const QString& text, bool append) = 0;
    virtual void RestoreStatusText() = 0;
};

// Which pictures hold which rasters, what is prepared ahead and what is freed: the memory modes
// (LoadPicsToMem) live here alone.
//   mode 0: no picture of the list is held; the picture on screen is read for its paint into the
//           cache's own slot and kept while it stays on screen, so a repaint decodes nothing;
//   mode 1: the picture on screen and its neighbours are held in their slots, the one next in the
//           direction of travel prepared after the paint; every other is freed;
//   mode 2: every picture is held (the loader reads them all); only the one on screen keeps its
//           raster.
class CPictureCache {
public:
    // Where an entry's picture will be drawn on the window as it is now: the size of its raster.
    using DrawSizeOf = std::function<QSize(const CPictureItem&)>;

    CPictureCache(CVantrelSettings& settings, CSlideShow& show, PictureCacheHost& host);
    CPictureCache(const CPictureCache&) = delete;
    CPictureCache& operator=(const CPictureCache&) = delete;

    // The list index of the entry at a display position; -1 when it cannot be known in advance
    // (random order draws at the paint) or there is none.
    int EntryAt(int position) const;

    // The picture to draw for the entry at list index `index`, read and turned (not yet decoded to
    // pixels) as the memory mode keeps it.
    CPictureImage& PictureFor(int index);
    // Before the entry's picture is drawn at drawSize: a raster on its way for it is taken, so it
    // is not decoded twice.
    void BeforeDraw(int index, QSize drawSize);
    // The entry at `index` was painted; the memory mode's work after the paint follows (the
    // preparation ahead runs once the paint is over).
    void Shown(int index, DrawSizeOf drawSizeOf);
    // No picture of the list is on screen.
    void NothingShown();
    // The entry's picture is held with its size known, so its layout is known before its paint.
    bool HeldAhead(int index) const;

    // Lets go of every decoded picture, the list's and the cache's own, so that each is decoded
    // again when it is next painted (after a change in how files are decoded).
    void ForgetDecoded();

    // Memory mode 0: how often the cache's own slot decoded.
    int DecodeCount() const { return recent.DecodeCount(); }
    // The worker that makes prepared rasters.
    CPicturePreloader& Preloader() { return preloader; }
    // Called when work after a paint failed (it runs outside any paint).
    std::function<void()> reportError;

private:
    // Memory mode 0: the picture shown, from the last paint when it is the same file unchanged.
    CPictureImage& RecentPicture(const CPictureItem& item);
    // Memory mode 1: the entry to prepare after the paint, and the release of all others.
    void PrepareAhead(int shownIndex);
    void FreeDistantPictures(int shownIndex);
    // Memory mode 2: only the picture on screen keeps its raster.
    void KeepRasterOf(int index);
    void RunScheduledPreparation();

    CVantrelSettings& settings;
    CSlideShow& show;
    PictureCacheHost& host;

    // The preparation asked for by the last paint in mode 1, run once that paint is over.
    struct Plan {
        int shownIndex = -1;
        int position = -1;  // the display position painted
        DrawSizeOf drawSizeOf;
    };
    Plan plan;
    bool planQueued = false;
    QObject planContext;
    CPicturePreloader preloader;

    // Memory mode 0: the file last shown, with what identified it.
    struct FileStamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    CPictureImage recent;
    QString recentPath;
    int recentRotation = 0;
    FileStamp recentStamp;

    int rasterIndex = -1;  // memory mode 2: the entry whose raster is kept
};

// The neighbours of a display position among `count` pictures, wrapping; -1 without pictures.
int NextIndex(int current, int count);
int PreviousIndex(int current, int count);
// The neighbour in the direction of travel: forward when previous < current; a step from the last
// position to the first counts as forward, one from the first to the last as backward.
int PreloadIndex(int current, int previous, int count);

}  // namespace vantrel
