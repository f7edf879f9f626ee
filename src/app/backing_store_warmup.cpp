#include "app/backing_store_warmup.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace vantrel {

std::jthread WarmUpBackingStore(QWidget& window) {
    QBackingStore* store = window.isWindow() ? window.backingStore() : nullptr;
    if (!store || window.size().isEmpty()) return {};
    store->resize(window.size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return {};
    const QImage& image = *static_cast<const QImage*>(device);
    if (image.isNull()) return {};
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(image.constBits()) / page * page;
    const auto end =
        reinterpret_cast<std::uintptr_t>(image.constBits()) + static_cast<std::uintptr_t>(image.sizeInBytes());
    // Read in only: the kernel allocates the pages and the paint writes its own pixels. A kernel
    // without the request refuses it and the first paint pages them in as before.
    return std::jthread([begin, end] { ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ); });
}

}  // namespace vantrel
