#pragma once

#include "acquisition/found_file.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vantrel {

// One folder's entries read in one pass, "." and ".." first, the others by name (case ignored,
// then exactly). Only the entries that need it are examined further: those whose kind the listing
// does not tell (symbolic links among them, followed) and the files the caller asks facts for.
class FolderListing {
public:
    struct Entry {
        QString name;     // empty for the files left without a name (Names::Needed)
        FileFacts facts;  // size and time only for the files asked for
        bool wanted = false;
        // The name's bytes in `nameBytes`, and its place among the dots (0 "." 1 ".." 2 others).
        std::uint32_t nameAt = 0;
        std::uint32_t nameSize = 0;
        std::uint8_t rank = 2;

        bool IsDots() const { return rank < 2; }
    };
    // Which entries get their name as text: every one, or only "." and "..", the folders and the
    // files asked for (the others keep their bytes, `Bytes`); a scan that skips most files then
    // makes no text for them.
    enum class Names { All, Needed };
    // Identifies a folder on disk, whatever path leads to it.
    struct FolderId {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const FolderId&, const FolderId&) = default;
    };
    struct FolderIdHash {
        std::size_t operator()(const FolderId& id) const noexcept {
            return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 31u +
                                                   static_cast<unsigned long long>(id.device));
        }
    };

    // Asked every PollEntries entries and between the steps of the ordering, so a caller on the GUI
    // thread can pump events while a large folder is read; false stops the reading.
    using Poll = std::function<bool()>;
    static constexpr int PollEntries = 64;

    // Reads `folder` (ending in "/"); `wantsFacts` tells, by name, the files that need size and
    // time. False when the folder cannot be opened or `poll` stopped the reading (then `stopped`).
    // Entries that vanish or cannot be examined while reading are left out.
    bool Read(const QString& folder, const std::function<bool(QStringView name)>& wantsFacts, Names names = Names::All,
              const Poll& poll = {});
    // The name of an entry as the system gave it.
    std::string_view Bytes(const Entry& entry) const { return {nameBytes.data() + entry.nameAt, entry.nameSize}; }

    FolderId id;
    std::vector<Entry> entries;
    bool stopped = false;  // the last Read was stopped by its poll

private:
    std::string nameBytes;  // every entry's name, one after another
};

}  // namespace vantrel
