// The plain walk a folder scan is measured against: readdir and fstatat over a whole tree, keeping
// each file's name, size and time, nothing else (no filter, no text, no window).
//
//   bench_walk <folder> [--runs N]

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Found {
    std::string path;
    long long size;
    std::time_t modified;
};

// Opens the folder relative to the parent's descriptor, so the kernel resolves one name per level
// and the growing path string is built only to be stored. A folder that cannot be opened is
// skipped without a message.
void Walk(int parent, const char* name, const std::string& path, std::vector<Found>& found) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    // On failure the descriptor still belongs to this function; after success the stream owns it
    // and closedir closes it.
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        struct stat info {};
        // With no flags a symbolic link is followed, so the target's type, size and time are
        // taken. Entries that cannot be read are left out of the count.
        if (::fstatat(fd, n, &info, 0) != 0) continue;
        std::string child = path + '/' + n;
        if (S_ISDIR(info.st_mode))
            Walk(fd, n, child, found);
        else
            found.push_back({std::move(child), static_cast<long long>(info.st_size), info.st_mtime});
    }
    ::closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_walk <folder> [--runs N]\n");
        return 2;
    }
    int runs = 5;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    std::vector<double> times;
    size_t files = 0;
    for (int run = 0; run < runs; ++run) {
        // A fresh list each run puts its growth inside the measured time, while freeing it falls
        // after the clock is read.
        std::vector<Found> found;
        const auto start = std::chrono::steady_clock::now();
        Walk(AT_FDCWD, argv[1], argv[1], found);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        files = found.size();
    }
    std::sort(times.begin(), times.end());
    // With the default 5 runs the median is index 2 of the sorted times.
    std::printf("files %zu\nwalk_median_ms %.1f\nwalk_min_ms %.1f\n", files, times[times.size() / 2], times.front());
    return 0;
}
