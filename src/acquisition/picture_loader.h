#pragma once

#include "acquisition/coarse_clock.h"
#include "platform/memory_status.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vantrel {

struct FileFacts;
class CSlideShow;
class CVantrelSettings;
class CWaitDlg;
class FindPicturesDialog;
class LoaderHost;
struct CPictureItem;
struct Platform;
struct ScanState;

// Fills the slide show's picture list: from a folder the user picks, from a list of paths or
// slide show records, from dropped files and from the find dialog; and empties it. Loads run
// synchronously, show their progress in a wait dialog and the toolbar, pump events once per
// directory entry and can be cancelled.
class CPictureLoader {
public:
    // Below this much available physical memory, in bytes, no more pictures are loaded.
    static constexpr quint64 LOW_MEMORY_LIMIT = 5120000;
    // The wait dialog's top edge, in pixels.
    static constexpr int WaitDialogTop = 100;

    CPictureLoader(CSlideShow& slideShow, CVantrelSettings& settings, Platform& platform, LoaderHost& host);
    ~CPictureLoader();

    std::int32_t folderCount = 1;  // folders met during the current load
    std::int32_t usedMemKb = 0;    // metadata of the pictures decoded at load time, in KB
    MemorySnapshot memoryStatus;   // last snapshot

    // The load command: asks for a folder and replaces the list with its pictures. False when the
    // folder question was cancelled (nothing changed but the stopped show).
    bool LoadPicturesFromFolder();
    // The folder dialog opening on `initialFolder`; the chosen folder, or "" when cancelled.
    QString BrowseForPictureFolder(const QString& initialFolder);
    // Appends the wanted pictures of `folder` (and of its sub-folders with SeekSubDirs). False when
    // the load must stop: cancelled through `wait` (may be null) or memory ran low.
    bool ScanFolder(const QString& folder, CWaitDlg* wait);
    // Replaces the list with the pictures of `texts`: paths of pictures or folders, or with
    // `recordMode` slide show records that also restore each picture's turn, order, zoom, pan,
    // caption and placement. False only when an error was raised while loading.
    bool LoadPictureList(const QStringList& texts, bool recordMode);
    // Frees every picture and empties the list.
    void ClearPictures();
    // The empty values of a picture record, except its write time and image; null is ignored.
    static void ResetPictureItem(CPictureItem* item);
    bool IsWantedExtension(QStringView extension) const;
    void UpdateMemoryStatus();
    // Inserts one picture at the current position and shows it; its position, -1 when it could not
    // be decoded, the current position unchanged when its type is not wanted.
    int AddPicture(const QString& path);
    // Dropped files, first to last.
    void OnDropFiles(const QStringList& paths);
    // The find command: loads the files chosen in `dialog`, replacing the list or added to it.
    // True when all were loaded; false when the dialog or the load was cancelled or memory ran low.
    bool LoadFoundPictures(FindPicturesDialog& dialog);
    // The clear command.
    void ClearSlideShow();

private:
    enum class AddResult { Added, LowMemory };
    // The wait dialog of a load, placed and showing "Fetching pictures..."; null when it could not
    // be made.
    std::unique_ptr<CWaitDlg> OpenWaitDialog();
    bool ScanTree(const QString& folder, CWaitDlg* wait, ScanState& state);
    // What an empty load says about `where`: with sub-folders not sought, it counts the wanted
    // pictures below `folders` (pumping; a cancel through `wait` leaves them uncounted).
    QString NothingFoundText(const QString& where, const QStringList& folders, CWaitDlg* wait);
    // Fills a record for the file `name` found under `path`, restores `record`'s fields when given,
    // decodes it at load time when asked for, and appends it unless memory runs low.
    AddResult AddFoundFile(const QString& name, const QString& path, const FileFacts& facts,
                           const std::vector<std::string>* record);
    // Decodes a record's picture into its slot and turns it by its rotation.
    void DecodeIntoSlot(CPictureItem& item);
    // Whether physical memory runs low. Loading records alone (modes 0 and 1) uses a few hundred
    // bytes a picture, so the system is asked at most every MemoryCheck then (and at every
    // picture once it ran low); a load that decodes (mode 2) asks at every picture.
    bool IsLowMemory();
    static constexpr std::chrono::milliseconds MemoryCheck{50};
    void ShowLowMemoryMessage(QWidget* parent);
    void AddUsedMemory(std::uint32_t metadataBytes);
    // The picture count on the toolbar's status line during a load: shown at most every
    // StatusInterval (its repaint costs far more than a file), the newest one always when a
    // scan or a load loop ends (FlushCount).
    void ShowCount();
    void FlushCount();
    // The date text of a write time; the text of the last minute asked for is kept, as the files
    // of a folder are often written within the same minute.
    QString DateTextOf(std::time_t time);
    void RestartLoadClocks();
    static constexpr std::chrono::milliseconds StatusInterval{40};

    CSlideShow& slideShow;
    CVantrelSettings& settings;
    Platform& platform;
    LoaderHost& host;
    CWaitDlg* activeWait = nullptr;  // the wait dialog of the running load, for message boxes
    // When memoryStatus was read (none at the start of a load) and the count last shown.
    std::optional<CoarseClock::time_point> memoryCheckedAt;
    std::optional<CoarseClock::time_point> countShownAt;
    bool countPending = false;  // a count not shown yet
    bool dateValid = false;
    std::time_t dateMinuteStart = 0;  // the first second of the local minute dateText shows
    QString dateText;
};

}  // namespace vantrel
