#pragma once

#include "acquisition/found_file.h"

#include <QString>

#include <functional>
#include <vector>

#include <sys/types.h>

namespace vantrel {

// One folder's entries read in one pass, "." and ".." first, the others by name. Only the entries
// that need it are examined further: those whose kind the listing does not tell (symbolic links
// among them, followed) and the files the caller asks facts for.
class FolderListing {
public:
    struct Entry {
        QString name;
        FileFacts facts;  // size and time only for the files asked for
        bool wanted = false;
    };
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

    // Reads `folder` (ending in "/"); `wantsFacts` tells, by name, the files that need size and
    // time. False when the folder cannot be opened. Entries that vanish or cannot be examined
    // while reading are left out.
    bool Read(const QString& folder, const std::function<bool(QStringView name)>& wantsFacts);

    FolderId id;
    std::vector<Entry> entries;
};

}  // namespace vantrel
