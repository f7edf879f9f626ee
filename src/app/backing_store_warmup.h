#pragma once

#include <thread>

class QWidget;

namespace vantrel {

// A window's backing store with its memory paged in on a thread of its own. A full screen's fresh
// shared-memory buffer gets its pages from the kernel at the first touches, some 2 000 faults and
// several milliseconds that the window's first paint would otherwise spend on its way to the
// screen; made ahead, the paint finds them in place.
//
// Makes the shown window's backing store at the window's size (its first paint would make it so)
// and returns the thread reading its pages in, none when there is nothing to read. Join it before
// events run, as the paint system may replace the buffer.
[[nodiscard]] std::jthread WarmUpBackingStore(QWidget& window);

}  // namespace vantrel
