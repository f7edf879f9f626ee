#include "acquisition/folder_listing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vantrel {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

void SetFacts(FileFacts& facts, const struct stat& info) {
    facts.isDirectory = S_ISDIR(info.st_mode);
    facts.isRegular = S_ISREG(info.st_mode);
    facts.size = facts.isRegular ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.writeTime = info.st_mtime;
}

}  // namespace

bool FolderListing::Read(const QString& folder, const std::function<bool(QStringView)>& wantsFacts) {
    entries.clear();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    id = {info.st_dev, info.st_ino};
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }

    std::vector<Entry> dots;
    while (const dirent* found = ::readdir(dir.get())) {
        Entry entry;
        entry.name = QFile::decodeName(found->d_name);
        if (IsDots(found->d_name)) {
            entry.facts.isDirectory = true;
            dots.push_back(std::move(entry));
            continue;
        }
        const unsigned char type = found->d_type;
        entry.wanted = type != DT_DIR && wantsFacts(entry.name);
        if (type == DT_UNKNOWN || type == DT_LNK || (type == DT_REG && entry.wanted)) {
            // Follows symbolic links, so a link to a folder is a folder.
            if (::fstatat(::dirfd(dir.get()), found->d_name, &info, 0) != 0) continue;
            SetFacts(entry.facts, info);
            if (entry.facts.isDirectory) entry.wanted = false;
        } else {
            entry.facts.isDirectory = type == DT_DIR;
            entry.facts.isRegular = type == DT_REG;
        }
        entries.push_back(std::move(entry));
    }

    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    std::sort(dots.begin(), dots.end(), [](const Entry& a, const Entry& b) { return a.name.size() < b.name.size(); });
    entries.insert(entries.begin(), std::make_move_iterator(dots.begin()), std::make_move_iterator(dots.end()));
    return true;
}

}  // namespace vantrel
