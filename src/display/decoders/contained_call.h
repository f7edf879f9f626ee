#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace vantrel {

// Bounds on one contained call. The defaults suit a metafile conversion on the paint path: the
// window must not stop for more than about a second on one picture.
struct ContainmentLimits {
    int timeoutMs = 1000;                                // wall clock, from the start of the call
    qint64 maxResultBytes = 16LL * 1024 * 1024;          // what the work may hand back
    qint64 extraMemoryBytes = 1LL * 1024 * 1024 * 1024;  // address space the work may add
};

// Runs `work` in a child process and hands back its bytes. The third-party readers of metafiles
// parse untrusted files and have crashed, hung or leaked on broken ones; in a child none of that
// reaches the program: a crash, a hang past the time limit, running out of the memory limit, an
// exception or a result past the size limit give nothing. The work must only compute its bytes
// (no Qt widgets, no shared state): it runs in a copy of the process that ends right after.
std::optional<QByteArray> CallContained(const std::function<QByteArray()>& work, const ContainmentLimits& limits = {});

}  // namespace vantrel
