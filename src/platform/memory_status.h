#pragma once

#include <QtGlobal>

namespace vantrel {

// One snapshot of the machine's memory, in bytes.
struct MemorySnapshot {
    int memoryLoad = 0;  // percent of physical memory in use
    quint64 totalPhys = 0;
    quint64 availPhys = 0;
    quint64 totalPageFile = 0;
    quint64 availPageFile = 0;
    quint64 totalVirtual = 0;
    quint64 availVirtual = 0;
};

class MemoryStatus {
public:
    virtual ~MemoryStatus() = default;
    virtual MemorySnapshot Query() = 0;
};

// From /proc/meminfo (MemAvailable) and this process's address-space limit and size.
class ProcMemoryStatus final : public MemoryStatus {
public:
    MemorySnapshot Query() override;
};

// A fixed snapshot for tests.
class FixedMemoryStatus final : public MemoryStatus {
public:
    MemorySnapshot Query() override {
        ++queries;
        return snapshot;
    }
    MemorySnapshot snapshot{10, 8ull << 30, 4ull << 30, 2ull << 30, 1ull << 30, 128ull << 40, 127ull << 40};
    int queries = 0;
};

}  // namespace vantrel
