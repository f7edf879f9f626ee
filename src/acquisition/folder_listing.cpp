/*
 * Reads a folder through the POSIX directory calls and orders what it found. Read collects the
 * entries, storing their raw names end to end in `nameBytes`, and asks the file system for more
 * only where the listing's own type is not enough. The ordering then compares bytes if the names
 * are plain ASCII, else texts. The caller's poll is asked in both phases and can end either.
 */
#include "acquisition/folder_listing.h"
#include "platform/file_name_bytes.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace vantrel {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// 0 for ".", 1 for "..", 2 for any other name.
std::uint8_t DotsRank(const char* name) {
    if (name[0] != '.') return 2;
    if (name[1] == 0) return 0;
    return name[1] == '.' && name[2] == 0 ? 1 : 2;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `info` must come from a call that followed links, or a link would count as neither folder nor
// file.
void SetFacts(FileFacts& facts, const struct stat& info) {
    facts.isDirectory = S_ISDIR(info.st_mode);
    facts.isRegular = S_ISREG(info.st_mode);
    facts.size = facts.isRegular ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.writeTime = info.st_mtime;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The order of two names of ASCII characters alone: what comparing them as texts gives (case
// folded first, then exactly), without making texts of them.
bool AsciiNameBefore(std::string_view a, std::string_view b) {
    // "B.jpg" goes after "a.jpg" (b > a once folded); "ab" goes before "Abc", being shorter with
    // an equal start; "A" goes before "a" by the exact comparison at the end.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char fa = FoldAscii(a[i]), fb = FoldAscii(b[i]);
        if (fa != fb) return fa < fb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Orders `entries` as std::sort does (the order is total: names in a folder are unique): runs of
// PollStep entries sorted, then merged pairwise, asking `poll` after each run and every PollStep
// entries merged. False when it said stop; `entries` is then emptied.
template <typename Less>
bool SortPolled(std::vector<FolderListing::Entry>& entries, Less less, const FolderListing::Poll& poll) {
    constexpr size_t PollStep = 4096;
    const size_t count = entries.size();
    if (!poll || count <= PollStep) {
        std::sort(entries.begin(), entries.end(), less);
        return true;
    }
    const auto stop = [&] {
        // A merge moves entries out of their places, so a list left halfway would hold emptied
        // ones.
        entries.clear();
        return false;
    };
    // Clamped to the end, since the last run is usually short: 10000 entries give runs at 0, 4096
    // and 8192, the last of 1808.
    const auto at = [&](size_t index) { return entries.begin() + static_cast<std::ptrdiff_t>(std::min(index, count)); };
    for (size_t start = 0; start < count; start += PollStep) {
        std::sort(at(start), at(start + PollStep), less);
        if (!poll()) return stop();
    }
    std::vector<FolderListing::Entry> other(count);
    std::vector<FolderListing::Entry>* from = &entries;
    std::vector<FolderListing::Entry>* to = &other;
    size_t sincePoll = 0;
    // Each pass merges neighbouring runs from one vector into the other, then the two swap roles.
    // With 10000 entries the first pass merges 0-8192 and copies 8192-10000, which has no partner;
    // the second merges everything.
    for (size_t width = PollStep; width < count; width *= 2) {
        for (size_t start = 0; start < count; start += 2 * width) {
            const size_t middle = std::min(start + width, count), end = std::min(start + 2 * width, count);
            for (size_t left = start, right = middle, out = start; out < end; ++out) {
                // The end of the right run is tested first, so neither side is read past its run;
                // on a tie the left one goes first.
                const bool takeLeft = right == end || (left < middle && !less((*from)[right], (*from)[left]));
                (*to)[out] = std::move((*from)[takeLeft ? left++ : right++]);
                if (++sincePoll == PollStep) {
                    sincePoll = 0;
                    if (!poll()) return stop();
                }
            }
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in `other`: 5000 entries take one pass, 10000
    // take two and end up in `entries` already.
    if (from != &entries) entries.swap(other);
    return true;
}

}  // namespace

bool FolderListing::Read(const QString& folder, const std::function<bool(QStringView)>& wantsFacts, Names names,
                         const Poll& poll) {
    entries.clear();
    nameBytes.clear();
    stopped = false;
    // The folder is opened once and both its identity and its entries come from this descriptor,
    // so they belong to the same folder even if the path changes meanwhile. O_DIRECTORY makes the
    // open fail for anything else.
    const int fd = ::open(EncodeBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    id = {info.st_dev, info.st_ino};
    // On success the stream owns `fd` and closedir closes it; only on failure must it be closed by
    // hand.
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }

    bool allAscii = true;
    char16_t wide[NAME_MAX + 1];  // an ASCII name as text, for the caller's question
    int sincePoll = 0;
    while (const dirent* found = ::readdir(dir.get())) {
        if (poll && ++sincePoll == PollEntries) {
            sincePoll = 0;
            if (!poll()) {
                // The entries read so far stay in the list, unordered; a stop during the ordering
                // empties it instead.
                stopped = true;
                return false;
            }
        }
        const std::string_view bytes(found->d_name);
        Entry entry;
        // An offset, not a pointer, because `nameBytes` may move its storage as it grows.
        entry.nameAt = static_cast<std::uint32_t>(nameBytes.size());
        entry.nameSize = static_cast<std::uint32_t>(bytes.size());
        entry.rank = DotsRank(found->d_name);
        if (entry.rank < 2) {
            nameBytes.append(bytes);
            entry.name = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
            entry.facts.isDirectory = true;
            entries.push_back(std::move(entry));
            continue;
        }
        // The length test keeps the copy below within `wide`; a longer name takes the decoding
        // path.
        const bool ascii = bytes.size() <= NAME_MAX && IsAscii(bytes);
        QString decoded;
        QStringView name;
        if (ascii) {
            std::copy(bytes.begin(), bytes.end(), wide);
            name = QStringView(wide, static_cast<qsizetype>(bytes.size()));
        } else {
            allAscii = false;
            decoded = DecodeBytes(found->d_name);
            name = decoded;
        }
        const unsigned char type = found->d_type;
        // Links and entries of unknown type are asked about too, as their kind is not known yet;
        // if one proves to be a folder, the answer is taken back below.
        entry.wanted = type != DT_DIR && wantsFacts(name);
        if (type == DT_UNKNOWN || type == DT_LNK || (type == DT_REG && entry.wanted)) {
            // Follows symbolic links, so a link to a folder is a folder.
            if (::fstatat(::dirfd(dir.get()), found->d_name, &info, 0) != 0) continue;
            SetFacts(entry.facts, info);
            if (entry.facts.isDirectory) entry.wanted = false;
        } else {
            entry.facts.isDirectory = type == DT_DIR;
            entry.facts.isRegular = type == DT_REG;
        }
        // A name beyond ASCII is kept even when not needed: it is decoded already, and the
        // ordering will compare it as text.
        if (names == Names::All || entry.wanted || entry.facts.isDirectory || !ascii)
            entry.name = ascii ? name.toString() : decoded;
        // Appended only now, so an entry skipped above leaves no bytes behind and `nameAt` still
        // matches.
        nameBytes.append(bytes);
        entries.push_back(std::move(entry));
    }

    bool sorted = true;
    if (allAscii) {
        sorted = SortPolled(
            entries,
            [this](const Entry& a, const Entry& b) {
                // Rank comes first, or a name such as "!a" would sort before ".", its first byte
                // being smaller.
                if (a.rank != b.rank) return a.rank < b.rank;
                return AsciiNameBefore(Bytes(a), Bytes(b));
            },
            poll);
    } else {
        // Names beyond ASCII are ordered as texts (the system's case folding); all need one then.
        for (Entry& entry : entries)
            if (entry.name.isEmpty()) {
                // Only ASCII names were left without text, so Latin-1 gives the right characters.
                // Such a folder therefore ends with every entry named, even under Names::Needed.
                const std::string_view bytes = Bytes(entry);
                entry.name = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
            }
        sorted = SortPolled(
            entries,
            [](const Entry& a, const Entry& b) {
                if (a.rank != b.rank) return a.rank < b.rank;
                const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
                // "a.jpg" and "A.jpg" are equal when folded; the exact comparison gives them a
                // fixed order.
                return folded != 0 ? folded < 0 : a.name < b.name;
            },
            poll);
    }
    stopped = !sorted;
    return sorted;
}

}  // namespace vantrel
