#pragma once

#include "platform/memory_status.h"

namespace vantrel {

// A fixed snapshot that counts its queries.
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
