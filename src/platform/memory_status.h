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

}  // namespace vantrel
