#pragma once

#include <QString>

#include <cstdint>
#include <ctime>
#include <optional>

class QWidget;

namespace vantrel {

class Prompts;

// What a file search knows of one match without opening it.
struct FileFacts {
    bool isDirectory = false;
    bool isRegular = false;  // a plain file (not a device, pipe or socket)
    std::uint64_t size = 0;
    std::time_t writeTime = 0;
};

// One path on disk split into folder (ending in "/"), title and extension (with its dot); the drive
// is always empty here. Made from a match of a running search, or from a path that it looks up
// itself. Also the folder browser of the find dialog (Choose).
class CFoundFile {
public:
    // A match of a running search: the folder searched (ending in "/"), the entry's name and facts.
    CFoundFile(const QString& folder, const QString& name, const FileFacts& facts);
    // A path; unless it ends with "/", the object looks the path up (symbolic links followed).
    explicit CFoundFile(const QString& path);

    // The path was found (always true for a match of a running search).
    bool IsFound() const { return facts.has_value(); }
    bool IsDirectory() const { return facts && facts->isDirectory; }
    bool IsRegular() const { return facts && facts->isRegular; }
    // "." or "..".
    bool IsDots() const;
    // What was found; all empty when not found.
    FileFacts Facts() const { return facts.value_or(FileFacts{}); }
    std::uint64_t GetLength() const { return facts ? facts->size : 0; }
    // Seconds since the epoch; 0 when the path was not found.
    std::time_t GetLastWriteTime() const { return facts ? facts->writeTime : 0; }
    // The full path as given, or folder and name of a search match.
    const QString& GetFilePath() const { return fullPath; }

    QString GetName() const { return title + extension; }
    QString GetFolder() const { return drive + folder; }
    const QString& GetTitle() const { return title; }
    const QString& GetExtension() const { return extension; }
    // "%.2d/%.2d/%d %.2d:%.2d" of the last-write time in local time; "" when not found.
    QString GetDateText() const;

    // True for the root; otherwise a trailing "/" is dropped and the path must exist.
    static bool PathExists(const QString& path);

    // Asks for a folder below rootFolder (empty: anywhere) with initialFolder selected (empty:
    // none) and browseTitle as its title ("Open" when empty). True when a folder was chosen; it is
    // then in chosenPath.
    bool Choose(Prompts& prompts, QWidget* owner);

    int imageIndex = 0;
    QString chosenPath;
    QString rootFolder;
    QString initialFolder;
    QString browseTitle;

private:
    void SplitName(const QString& name);

    std::optional<FileFacts> facts;
    QString fullPath;
    QString drive;
    QString folder;
    QString title;
    QString extension;
};

// The facts of one path (symbolic links followed); none when it does not exist.
std::optional<FileFacts> StatPath(const QString& path);

}  // namespace vantrel
