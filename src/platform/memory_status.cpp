#include "platform/memory_status.h"

#include <QFile>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace vantrel {

namespace {

// The value in kB of one "Name:   1234 kB" line of a /proc file, in bytes; 0 when absent.
quint64 ProcValue(const QByteArray& content, const char* name) {
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : content.split('\n')) {
        if (!line.startsWith(key)) continue;
        unsigned long long kb = 0;
        if (std::sscanf(line.constData() + key.size(), "%llu", &kb) == 1) return kb * 1024ull;
    }
    return 0;
}

QByteArray ReadAll(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

MemorySnapshot ProcMemoryStatus::Query() {
    MemorySnapshot snapshot;
    const QByteArray meminfo = ReadAll("/proc/meminfo");
    snapshot.totalPhys = ProcValue(meminfo, "MemTotal");
    snapshot.availPhys = ProcValue(meminfo, "MemAvailable");
    if (snapshot.totalPhys > 0)
        snapshot.memoryLoad = static_cast<int>(100 - snapshot.availPhys * 100 / snapshot.totalPhys);
    snapshot.totalPageFile = snapshot.totalPhys + ProcValue(meminfo, "SwapTotal");
    snapshot.availPageFile = snapshot.availPhys + ProcValue(meminfo, "SwapFree");

    // Address space: the process limit (47 bits of user space when unlimited) less what is mapped.
    rlimit limit{};
    quint64 total = 1ull << 47;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) total = limit.rlim_cur;
    const quint64 used = ProcValue(ReadAll("/proc/self/status"), "VmSize");
    snapshot.totalVirtual = total;
    snapshot.availVirtual = used < total ? total - used : 0;
    return snapshot;
}

}  // namespace vantrel
