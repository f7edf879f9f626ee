#pragma once

#include "image/picture_image.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace vantrel {

class CEarlyPicture;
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
//   mode 0: no picture of the list is held; the picture on screen is read for its paint into one
//           of the cache's own two slots, which keep the last two pictures shown, so a repaint or
//           a step back decodes nothing;
//   mode 1: the picture on screen, the two after it in the direction of travel and the one behind
//           it are held in their slots, with their screen rasters; every other is freed (two
//           ahead, so that a picture whose decode takes longer than the pause between two steps
//           is still ready when it is reached);
//   mode 2: every picture is held (the loader reads them all); the screen rasters are kept for a
//           window of neighbours, more of them ahead in the direction of travel, within a budget
//           of 8 screens or an eighth of the available memory, whichever is smaller.
//
// Rasters are made on a pool of worker threads (one fewer than the cores, so one is left for the
// window): the picture on screen first, then the neighbours, the one in the direction of travel
// first, a few at a time so that the nearest is ready first; mode 2's pictures beyond those four
// start only right after a step or while the keys rest (see aheadAtOnce). A neighbour not yet held
// is read from its file on the worker too (its screen size follows from its header there), so the
// window's thread reads nothing while it steps. The workers see only shared copies of encoded bytes or
// pictures of their own; every change of a slot happens on the thread that owns the cache. A
// picture is decoded once: a paint of a picture whose read or raster is on its way waits for that
// job, never starts a second. Jobs for pictures no longer near are cancelled (in a burst of steps,
// those of the pictures stepped over): one not yet started never starts, one decoding is asked to
// stop, and its worker takes the next job as soon as the decoder gives up. A stopped decode is
// no failure: nothing of it is kept.
class CPictureCache {
public:
    // The device size a picture of `natural` pixels (with its turns) is drawn at; runs on a worker,
    // so it holds copies of all it needs.
    using SizeRule = std::function<QSize(QSize natural)>;
    // Where an entry's picture will be drawn on the window as it is now: the size of its raster.
    using DrawSizeOf = std::function<SizeRule(const CPictureItem&)>;

    CPictureCache(CVantrelSettings& settings, CSlideShow& show, PictureCacheHost& host);
    // Cancels the jobs not started, stops the ones decoding and waits for them to end.
    ~CPictureCache();
    CPictureCache(const CPictureCache&) = delete;
    CPictureCache& operator=(const CPictureCache&) = delete;

    // The list index of the entry at a display position; -1 when it cannot be known in advance
    // (random order draws at the paint) or there is none.
    int EntryAt(int position) const;

    // The picture to draw for the entry at list index `index`, read and turned (not yet decoded to
    // pixels) as the memory mode keeps it. Null while a worker still reads it (memory modes 1 and
    // 2): then `arrived` is called once it is there.
    CPictureImage* PictureFor(int index);
    // Before `image` (from PictureFor) is drawn at drawSize: true when it can be drawn now (its
    // raster is ready or cheap to make on this thread), false while its raster is made on a
    // worker; then `arrived` is called once it is ready.
    bool Prepare(int index, CPictureImage& image, QSize drawSize);
    // The entry at `index` was painted in a picture area of `screen` pixels; the memory mode's
    // work (preparing neighbours, freeing the rest) follows once the paint is over.
    void Shown(int index, QSize screen, DrawSizeOf drawSizeOf);
    // No picture of the list is on screen.
    void NothingShown();
    // The entry's picture is held with its size known, so its layout is known before its paint.
    bool HeldAhead(int index) const;

    // The start-up's early picture (not owned; it outlives the cache): taken over by the first
    // paint of a list picture when it is that file, else let go then.
    void AdoptEarly(CEarlyPicture* picture) { early = picture; }
    // The window's picture area is known (its first paint): the early picture is decoded at its
    // size on its own thread.
    void EarlyDrawSize(const DrawSizeOf& drawSizeOf);

    // Lets go of every decoded picture, the list's and the cache's own, so that each is decoded
    // again when it is next painted (after a change in how files are decoded).
    void ForgetDecoded();

    // Memory mode 0: how often the cache's own slots decoded.
    int DecodeCount() const;
    // Jobs on their way (queued or decoding), and how many were ever started.
    bool IsBusy() const { return !jobs.empty(); }
    int JobsStarted() const { return jobsStarted; }
    // How many jobs were handed to the workers (a neighbour's may wait its turn before).
    int JobsLaunched() const { return jobsLaunched; }
    // How many decodes the workers ran (cancelled jobs run none), and how many of them ended stopped.
    int DecodesRun() const { return decodesRun.load(); }
    int DecodesStopped() const { return decodesStopped.load(); }
    // The number of worker threads; tests may set it.
    int Workers() const { return pool.maxThreadCount(); }
    void SetWorkers(int count) { pool.setMaxThreadCount(count); }
    // The entries that keep their screen rasters after the last paint (mode 1 and 2), in the order
    // they are prepared.
    const std::vector<int>& Window() const { return window; }

    // Called when a raster a paint waited for has arrived: the picture must be painted again.
    std::function<void()> arrived;
    // Called when work after a paint failed (it runs outside any paint).
    std::function<void()> reportError;
    // Test hooks: runs on the worker before each decode, with the job's list index (-1: a slot of
    // the cache's own); pictures of at most this many pixels are
    // decoded at their draw on this thread when no job is making them.
    std::function<void(int index)> decodeHook;
    // The same, with the job's stop token as well (runs after decodeHook).
    std::function<void(int index, std::stop_token stop)> stoppableDecodeHook;
    qint64 inlinePixels = 4'000'000;
    // How long a paint waits for a raster on its way before it shows "Loading..." instead. In a
    // burst of steps (another picture asked for less than burstMs before), it does not wait, so
    // that the keys are answered at once, and the decodes of the pictures stepped over are stopped,
    // so that none holds up the last one.
    int graceMs = 150;
    int burstMs = 300;
    // Neighbours' jobs running at once; the rest wait their turn in the order they are near. The
    // near ones (the picture shown, the next two in the direction of travel and the one behind, as
    // memory mode 1 holds them) go first. A picture further out in mode 2's window starts only
    // beside them right after a step, while fewer than aheadAtOnce neighbours' jobs run, and
    // nothing the window waits for is on its way; or, farAtOnce at a time, once the near ones are
    // done and no step came for farIdleMs. So the work a step starts ends before a reader's next key
    // and the far pictures fill in over the next few steps or while the keys rest, never as a
    // stream of decodes that runs into the next step. In a burst of steps, which runs towards them,
    // those already waiting go on as the workers come free.
    int aheadAtOnce = 3;
    int farAtOnce = 1;
    int farIdleMs = 1000;
    // How long after a paint its preparation starts (memory modes 1 and 2); 0: at the next turn of
    // the event loop. The window waits a little, so that the display server copies the frame to the
    // screen before the neighbours' decodes (up to aheadAtOnce, each on several threads) take the
    // cores.
    int preparationDelayMs = 0;

private:
    struct JobState;
    struct Job {
        std::uint64_t id = 0;
        int index = -1;  // list index; -1 for a slot of the cache's own
        // A raster of a picture held, or (a load) the entry's file read, turned and its raster
        // made at the size the rule gives.
        CPictureImage::RasterRequest request;
        bool load = false;
        QString path;
        int rotation = 0;
        SizeRule rule;
        std::shared_ptr<JobState> state;
        int priority = 0;
        bool awaited = false;  // a paint showed "Loading..." for it
        bool ahead = false;    // a neighbour's
        bool far = false;      // a neighbour's beyond the near ones (mode 2's window)
        bool started = false;  // handed to the pool (a neighbour's may wait its turn)
    };
    Job* FindJob(const CPictureImage::RasterRequest& request);
    Job* FindLoad(int index, const CPictureItem& item);
    Job& Start(Job job);
    void Launch(Job& job);
    // Hands the waiting neighbours' jobs to the pool: the near ones while fewer than aheadAtOnce
    // run; the far ones at a step's preparation (`stepped`) or in a burst within the same count, or
    // once the keys rest and no other job is on its way, while fewer than farAtOnce run.
    void LaunchWaiting(bool stepped = false);
    // Neighbours' jobs handed to the pool and not yet delivered, the near or the far ones.
    int AheadRunning(bool far) const;
    // Hands a finished job's raster to its slot if it is still wanted.
    void Deliver(std::uint64_t id);
    bool Take(Job& job);
    void Forget(std::uint64_t id);
    // Cancels a job that has not started; false when it runs or ran.
    static bool Cancel(Job& job);
    // Cancels a job, or asks its decode to stop when it runs: nothing of it is taken. The caller
    // lets go of the job.
    static void Stop(Job& job);
    // Stops and lets go of the job (the iterator to the next one).
    std::vector<Job>::iterator Drop(std::vector<Job>::iterator job);
    // A paint asks for entry `index`: when it is another one than before, whether the step came in a
    // burst, and the jobs of the pictures asked for before are cancelled when they have not started
    // (they were stepped over), and stopped as well in a burst.
    void NoteAsked(int index);
    // Waits for the job as a paint may; true when it is done.
    bool Await(Job& job, bool cheap, bool mayWait);
    // Cancels or stops the jobs of entries outside the window (and those of no entry).
    void CancelDistantJobs();
    // The picture's slot of a job: the entry's own or one of the cache's.
    CPictureImage* SlotOf(const Job& job);

    // The early picture when it is the item's file unturned; it is let go either way.
    std::unique_ptr<CPictureImage> TakeEarly(const CPictureItem& item);
    // Memory mode 0: the picture shown, from an earlier paint when it is the same file unchanged.
    CPictureImage& RecentPicture(const CPictureItem& item);
    void RunScheduledPreparation();
    // Memory modes 1 and 2: the window of neighbours after a paint of shownIndex.
    std::vector<int> WindowAround(int shownIndex, QSize screen) const;
    // Sets the window and frees what lies outside it; with startJobs the window's reads and
    // rasters are started.
    void PrepareAhead(int shownIndex, bool startJobs);

    CVantrelSettings& settings;
    CSlideShow& show;
    PictureCacheHost& host;
    CEarlyPicture* early = nullptr;

    // The preparation asked for by the last paint, run once that paint is over.
    struct Plan {
        int shownIndex = -1;
        int position = -1;  // the display position painted
        QSize screen;
        DrawSizeOf drawSizeOf;
    };
    Plan plan;
    bool planQueued = false;
    std::vector<int> window;

    // Memory mode 0: the files last shown, the latest first, with what identified them.
    struct FileStamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Recent {
        QString path;
        int rotation = 0;
        FileStamp stamp;
        std::unique_ptr<CPictureImage> image;
    };
    std::vector<Recent> recents;
    int evictedDecodes = 0;

    std::vector<Job> jobs;
    // The picture a paint asked for last, and when.
    int lastAsked = -1;
    QElapsedTimer askedAt;
    bool bursting = false;      // that ask came in a burst of steps
    bool pauseAwaited = false;  // a preparation waits for the keys to pause
    std::uint64_t nextJob = 1;
    int jobsStarted = 0;
    int jobsLaunched = 0;
    std::atomic<int> decodesRun{0};
    std::atomic<int> decodesStopped{0};
    // Lives as long as the cache: results queued to it die with it. The pool goes first, so no
    // worker is left to queue one.
    QObject context;
    QThreadPool pool;
};

// The neighbours of a display position among `count` pictures, wrapping; -1 without pictures.
int NextIndex(int current, int count);
int PreviousIndex(int current, int count);
// The neighbour in the direction of travel: forward when previous < current; a step from the last
// position to the first counts as forward, one from the first to the last as backward.
int PreloadIndex(int current, int previous, int count);

}  // namespace vantrel
