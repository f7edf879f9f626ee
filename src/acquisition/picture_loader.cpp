#include "acquisition/picture_loader.h"

#include "acquisition/extension_filter.h"
#include "acquisition/find_pictures_dialog.h"
#include "acquisition/folder_listing.h"
#include "acquisition/found_file.h"
#include "acquisition/load_texts.h"
#include "acquisition/loader_host.h"
#include "acquisition/start_folder_browser.h"
#include "acquisition/wait_dlg.h"
#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "engine/slide_show_file.h"
#include "persistence/split_fields.h"
#include "persistence/vantrel_settings.h"
#include "platform/file_name_bytes.h"
#include "platform/platform.h"
#include "platform/resource_ids.h"
#include "platform/wait_cursor.h"

#include <QFile>
#include <QRect>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <limits>
#include <unordered_set>
#include <utility>

#include <sys/stat.h>

namespace vantrel {

// What one scan keeps while it walks a tree.
struct ScanState {
    // Folders already walked, so a link back up the tree is not followed again.
    std::unordered_set<FolderListing::FolderId, FolderListing::FolderIdHash> visited;
    // One listing per folder depth, used again by the next folder at that depth (its buffers stay).
    std::deque<FolderListing> listings;
    size_t depth = 0;
    // Counts the wanted pictures of the whole tree instead of loading them.
    bool countOnly = false;
    int counted = 0;
};

namespace {

const QString LowMemoryMessage =
    QStringLiteral("The physical RAM memory is low so no more pictures can be loaded in to the RAM memory!");

// A record's number as the runtime's atoi reads it: leading blanks, a sign, digits; 0 when none;
// out-of-range values end at the int limits.
std::int32_t Atoi(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

std::int32_t WriteTimeValue(std::time_t time) {
    return static_cast<std::int32_t>(std::clamp<std::time_t>(time, 0, std::numeric_limits<std::int32_t>::max()));
}

// Overwrites a record's fields with those stored in a slide show line: 1 rotation, 2 order,
// 3 zoom, 4 panValid, 5..8 the pan rectangle's top, left, bottom, right, 9 caption, 10 placement.
void RestoreRecordFields(const std::vector<std::string>& fields, CPictureItem& item) {
    const auto has = [&](size_t index) { return fields.size() > index; };
    if (has(1)) item.rotation = Atoi(fields[1]);
    if (has(2)) item.order = Atoi(fields[2]);
    if (has(3)) item.zoom = Atoi(fields[3]);
    if (has(4)) item.panValid = Atoi(fields[4]);
    if (has(5)) item.panRect.top = Atoi(fields[5]);
    if (has(6)) item.panRect.left = Atoi(fields[6]);
    if (has(7)) item.panRect.bottom = Atoi(fields[7]);
    if (has(8)) item.panRect.right = Atoi(fields[8]);
    if (has(9)) item.caption = DecodeBytes(fields[9]);
    if (has(10)) item.placement = Atoi(fields[10]);
    ClampStoredAdjustments(item);
}

// Names the wait dialog of the running load (message boxes go over it, the owner being disabled)
// until the load returns; then the one named before (an enclosing load's) is named again.
class ActiveWait {
public:
    ActiveWait(CWaitDlg*& slot, CWaitDlg* wait) : slot(slot), previous(slot) { slot = wait; }
    ~ActiveWait() { slot = previous; }
    ActiveWait(const ActiveWait&) = delete;
    ActiveWait& operator=(const ActiveWait&) = delete;

private:
    CWaitDlg*& slot;
    CWaitDlg* previous;
};

// The path a load looks up for a command-line argument: without trailing separators, which the
// shell's completion adds to folder names.
QString SearchPath(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

CPictureLoader::CPictureLoader(CSlideShow& slideShow, CVantrelSettings& settings, Platform& platform, LoaderHost& host)
    : slideShow(slideShow), settings(settings), platform(platform), host(host) {}

CPictureLoader::~CPictureLoader() = default;

bool CPictureLoader::IsWantedExtension(QStringView extension) const {
    return vantrel::IsWantedExtension(settings, extension);
}

void CPictureLoader::UpdateMemoryStatus() { memoryStatus = platform.memory.Query(); }

bool CPictureLoader::IsLowMemory() {
    const CoarseClock::time_point now = CoarseClock::now();
    const bool recent = memoryCheckedAt && now - *memoryCheckedAt < MemoryCheck;
    const bool wasLow = memoryStatus.availPhys < LOW_MEMORY_LIMIT;
    if (recent && !wasLow && settings.LoadPicsToMem != memory_mode::AllAtLoad) return false;
    UpdateMemoryStatus();
    memoryCheckedAt = now;
    // Physical memory alone: the address space of a 64-bit process never runs this low.
    return memoryStatus.availPhys < LOW_MEMORY_LIMIT;
}

void CPictureLoader::ShowLowMemoryMessage(QWidget* parent) {
    platform.prompts.MessageBox(parent, LowMemoryMessage, QString(), MessageButtons::Ok, MessageIcon::None);
}

void CPictureLoader::AddUsedMemory(std::uint32_t metadataBytes) {
    const std::int64_t sum = std::int64_t{usedMemKb} + metadataBytes / 1024;
    usedMemKb = static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

void CPictureLoader::ResetPictureItem(CPictureItem* item) {
    if (!item) return;
    item->name.clear();
    item->path.clear();
    item->dateText.clear();
    item->sizeText.clear();
    item->caption.clear();
    item->inMemory = 0;
    item->rotation = 0;
    item->zoom = 0;
    item->panValid = 0;
    item->panPoint = QPoint(0, 0);
    item->order = -1;
    item->panRect = Rect{};
    item->placement = placement::BottomCentre;
}

void CPictureLoader::ClearPictures() {
    WaitCursor cursor;
    usedMemKb = 0;
    folderCount = 1;
    slideShow.ClearPictures();
}

void CPictureLoader::RestartLoadClocks() {
    memoryCheckedAt.reset();  // a new load asks the system afresh
    countShownAt.reset();
    countPending = false;
    dateValid = false;
}

void CPictureLoader::ShowCount() {
    if (countShownAt && CoarseClock::now() - *countShownAt < StatusInterval) {
        countPending = true;
        return;
    }
    countPending = true;
    FlushCount();
}

void CPictureLoader::FlushCount() {
    if (!countPending) return;
    countPending = false;
    host.SetStatusText(FetchingStatusText(slideShow.Pictures().Count(), usedMemKb));
    countShownAt = CoarseClock::now();
}

QString CPictureLoader::DateTextOf(std::time_t time) {
    if (dateValid && time >= dateMinuteStart && time < dateMinuteStart + 60) return dateText;
    std::tm local{};
    if (!localtime_r(&time, &local)) return {};
    dateText = DateText(local);
    dateMinuteStart = time - local.tm_sec;
    dateValid = true;
    return dateText;
}

std::unique_ptr<CWaitDlg> CPictureLoader::OpenWaitDialog() {
    RestartLoadClocks();
    auto wait = std::make_unique<CWaitDlg>(0);
    if (!wait->Create(host.OwnerWindow(), false)) return nullptr;
    wait->move(wait->frameGeometry().left(), WaitDialogTop);
    wait->SetStatus(QStringLiteral("Fetching pictures..."));
    wait->Show(true);
    return wait;
}

void CPictureLoader::DecodeIntoSlot(CPictureItem& item) {
    // A picture that does not decode stays in the list; painting deals with it.
    item.LoadTurned(item.image);
    item.inMemory = 1;
    AddUsedMemory(item.image.metadataSize);
}

CPictureLoader::AddResult CPictureLoader::AddFoundFile(const QString& name, const QString& path, const FileFacts& facts,
                                                       const std::vector<std::string>* record) {
    auto item = std::make_unique<CPictureItem>();
    ResetPictureItem(item.get());
    item->name = name;
    item->path = path;
    item->dateText = DateTextOf(facts.writeTime);
    item->writeTime = WriteTimeValue(facts.writeTime);
    item->sizeText = QString::number(facts.size);
    item->rotation = 0;
    item->order = slideShow.Pictures().Count();
    if (record) RestoreRecordFields(*record, *item);
    if (settings.LoadPicsToMem == memory_mode::AllAtLoad)
        DecodeIntoSlot(*item);
    else
        item->inMemory = 0;
    if (IsLowMemory()) {
        ShowLowMemoryMessage(activeWait ? static_cast<QWidget*>(activeWait) : host.OwnerWindow());
        return AddResult::LowMemory;  // the prepared record and its picture go here
    }
    slideShow.Pictures().Append(std::move(item));
    ShowCount();
    return AddResult::Added;
}

bool CPictureLoader::ScanFolder(const QString& folder, CWaitDlg* wait) {
    if (!wait) RestartLoadClocks();  // a scan of its own; a load's scan keeps the load's clocks
    // One wait cursor for the whole tree: setting it again for every folder costs a round of
    // window-system requests each time.
    WaitCursor cursor;
    ScanState state;
    const bool complete = ScanTree(folder, wait, state);
    FlushCount();
    return complete;
}

bool CPictureLoader::ScanTree(const QString& folder, CWaitDlg* wait, ScanState& state) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    if (state.listings.size() == state.depth) state.listings.emplace_back();
    FolderListing& listing = state.listings[state.depth];
    const auto wanted = [this](QStringView name) { return IsWantedExtension(ExtensionWord(name)); };
    // A large folder takes a while to read: the window stays alive and Cancel is seen meanwhile.
    const auto poll = [this, wait] {
        if (wait && wait->CheckCancel()) return false;
        host.PumpMessages();
        return true;
    };
    if (!listing.Read(base, wanted, FolderListing::Names::Needed, poll)) return !listing.stopped;
    if (!state.visited.insert(listing.id).second) return true;

    for (const FolderListing::Entry& entry : listing.entries) {
        if (wait) {
            if (wait->CheckCancel()) return false;
            wait->SetProgress(folderCount, usedMemKb, slideShow.Pictures().Count());
        }
        host.PumpMessages();
        if (entry.facts.isDirectory) {
            if (entry.IsDots()) continue;
            if (!state.countOnly) ++folderCount;
            if (settings.SeekSubDirs == 0 && !state.countOnly) continue;
            ++state.depth;
            const bool complete = ScanTree(base + entry.name, wait, state);
            --state.depth;
            if (!complete) return false;
        } else if (entry.wanted && entry.facts.isRegular) {
            if (state.countOnly) {
                ++state.counted;
            } else if (AddFoundFile(entry.name, base + entry.name, entry.facts, nullptr) == AddResult::LowMemory) {
                return false;
            }
        }
    }
    return true;
}

QString CPictureLoader::NothingFoundText(const QString& where, const QStringList& folders, CWaitDlg* wait) {
    int inSubFolders = 0;
    if (settings.SeekSubDirs == 0) {
        ScanState state;
        state.countOnly = true;
        bool complete = true;
        for (const QString& folder : folders) complete = complete && ScanTree(folder, wait, state);
        if (complete) inSubFolders = state.counted;
    }
    return vantrel::NothingFoundText(where, inSubFolders);
}

QString CPictureLoader::BrowseForPictureFolder(const QString& initialFolder) {
    CStartFolderBrowser browser(platform.prompts, host.OwnerWindow(), StringSelectFolderId);
    browser.SetFlags(CFolderBrowser::BIF_RETURNONLYFSDIRS | CFolderBrowser::BIF_STATUSTEXT);
    if (!initialFolder.isEmpty()) browser.SetStartFolder(initialFolder);
    return browser.DoModal() ? browser.GetPath() : QString();
}

bool CPictureLoader::LoadPicturesFromFolder() {
    slideShow.StopShow();
    host.SetStatusText(QStringLiteral("Fetching pictures..."));
    const QString folder = BrowseForPictureFolder(settings.PreviewLoadDir);
    WaitCursor cursor;
    host.InvalidatePicture();
    if (folder.isEmpty()) {
        slideShow.StopShow();
        return false;
    }
    settings.PreviewLoadDir = folder;
    ClearPictures();
    const std::unique_ptr<CWaitDlg> wait = OpenWaitDialog();
    const ActiveWait active(activeWait, wait.get());
    const bool complete = ScanFolder(folder, wait.get());
    if (!complete) {
        // Cancelled or out of memory: what was found stays, unsorted, and the show stays stopped.
        if (wait) wait->SetStatus(QStringLiteral("Failed to fetch pictures... "));
        return true;
    }
    slideShow.SortPictures();
    if (slideShow.Pictures().IsEmpty())
        host.SetStatusText(NothingFoundText(folder, {folder}, wait.get()));
    else
        host.SetStatusText(QStringLiteral("%1  pictures loaded").arg(slideShow.Pictures().Count()));
    slideShow.OnPicturesLoaded(false);
    return true;
}

bool CPictureLoader::LoadPictureList(const QStringList& texts, bool recordMode) {
    slideShow.StopShow();
    folderCount = 0;
    host.SetStatusText(QStringLiteral("Loading pictures..."));
    WaitCursor cursor;
    host.InvalidatePicture();
    // Declared before the try block, so an error closes the dialog on the way out.
    std::unique_ptr<CWaitDlg> wait;
    try {
        wait = OpenWaitDialog();
        const ActiveWait active(activeWait, wait.get());
        ClearPictures();
        std::vector<std::string> fields;
        QStringList folders;  // the folders scanned, for an empty load's text
        for (const QString& text : texts) {
            QString path;
            if (recordMode) {
                fields = SplitRecord(EncodeBytes(text).toStdString(), [](const std::string& name) {
                    struct stat info {};
                    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
                });
                if (fields.size() < 8) continue;
                path = DecodeBytes(fields[0]);
            } else {
                path = text;
            }
            const CFoundFile file(SearchPath(path));
            if (!file.IsFound()) continue;
            if (wait && wait->CheckCancel()) {
                FlushCount();
                return true;
            }
            if (wait) wait->SetProgress(folderCount, usedMemKb, slideShow.Pictures().Count());
            host.PumpMessages();
            settings.PreviewLoadDir = file.GetFolder();
            if (file.IsDirectory()) {
                if (!file.IsDots()) {
                    ++folderCount;
                    folders << file.GetFilePath();
                    ScanFolder(file.GetFilePath(), wait.get());  // a stop ends this folder only
                }
                continue;
            }
            if (!file.IsRegular() || !IsWantedExtension(ExtensionWord(path))) continue;
            if (AddFoundFile(file.GetName(), path, file.Facts(), recordMode ? &fields : nullptr) ==
                AddResult::LowMemory) {
                FlushCount();
                return true;
            }
        }
        FlushCount();
        slideShow.SortPictures();
        host.SetStatusText(QStringLiteral("Loading pictures..."));
        slideShow.OnPicturesLoaded(true);
        const int count = slideShow.Pictures().Count();
        // Nothing loaded from the pictures and folders given: say where nothing was found.
        if (count == 0 && !recordMode && !texts.isEmpty()) {
            const QString where = texts.size() == 1 ? texts.first() : texts.first() + QStringLiteral(", ...");
            host.SetStatusText(NothingFoundText(where, folders, wait.get()));
        } else {
            host.SetStatusText(QString());
        }
        return true;
    } catch (...) {
        // What was appended stays; the wait dialog and the cursor go on the way out.
        return false;
    }
}

int CPictureLoader::AddPicture(const QString& path) {
    if (!slideShow.IsShowStopped()) slideShow.StopShow();
    host.SetStatusText(QStringLiteral("Adding picture..."));
    WaitCursor cursor;
    host.InvalidatePicture();
    const QString failed = QStringLiteral("Failed to load picture %1").arg(path);
    if (!IsWantedExtension(ExtensionWord(path))) {
        host.SetStatusText(failed);
        return slideShow.Current();
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    settings.PreviewLoadDir = path.left(slash + 1);

    auto item = std::make_unique<CPictureItem>();
    ResetPictureItem(item.get());
    item->name = path.mid(slash + 1);
    item->path = path;
    item->dateText = QString();
    const std::optional<FileFacts> facts = StatPath(path);
    // Only plain files are opened: a pipe would block the window.
    if (!facts || !facts->isRegular || !item->image.LoadFromFile(path)) {
        host.SetStatusText(failed);
        return -1;
    }
    item->sizeText = QString::number(facts->size);
    item->writeTime = WriteTimeValue(facts->writeTime);
    item->inMemory = 1;
    AddUsedMemory(item->image.metadataSize);

    CPictureList& pictures = slideShow.Pictures();
    // Inserted at the current position; past the end it is appended (no empty places in between).
    const int at = std::min(std::max(slideShow.Current(), 0), pictures.Count());
    slideShow.SetCurrent(at);
    // The pictures shown from this position on move one place on.
    for (int i = 0; i < pictures.Count(); ++i)
        if (pictures.At(i).order >= at) ++pictures.At(i).order;
    item->order = at;
    pictures.InsertAt(at, std::move(item));
    host.InvalidatePicture();
    return at;
}

void CPictureLoader::OnDropFiles(const QStringList& paths) {
    for (const QString& path : paths) AddPicture(path);
}

bool CPictureLoader::LoadFoundPictures(FindPicturesDialog& dialog) {
    slideShow.StopShow();
    host.SetStatusText(QStringLiteral("Searching pictures..."));
    QString searchPath = settings.PreviewLoadDir;
    bool addToSlideShow = false;
    QStringList selectedFiles;
    if (!dialog.Run(searchPath, addToSlideShow, selectedFiles)) {
        host.SetStatusText(QStringLiteral(" "));
        return false;
    }
    settings.PreviewLoadDir = searchPath;
    WaitCursor cursor;
    if (!addToSlideShow) ClearPictures();
    host.InvalidatePicture();
    const std::unique_ptr<CWaitDlg> wait = OpenWaitDialog();
    host.SetStatusText(QStringLiteral("Loading pictures..."));
    const ActiveWait active(activeWait, wait.get());
    bool complete = true;
    for (const QString& path : selectedFiles) {
        if (wait && wait->CheckCancel()) {
            complete = false;
            break;
        }
        const CFoundFile file(path);
        // A file gone since the search, or not a plain file, is passed over.
        if (!file.IsRegular()) continue;
        if (AddFoundFile(file.GetName(), path, file.Facts(), nullptr) == AddResult::LowMemory) {
            complete = false;
            break;
        }
    }
    FlushCount();
    if (!complete) return false;  // what was appended stays, unsorted
    // The window readies the show for the new list.
    slideShow.SortPictures();
    host.SetStatusText(QString());
    return true;
}

void CPictureLoader::ClearSlideShow() {
    slideShow.StopShow();
    host.SetPainting(true);
    ClearPictures();
    host.InvalidatePicture();
    host.SetStatusText(QStringLiteral("0 of 0      "));
    host.SetPainting(false);
}

}  // namespace vantrel
