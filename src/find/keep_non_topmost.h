#pragma once

class QWidget;

namespace vantrel {

// Shows `window` where it is, at its size, as an ordinary window that does not stay above the
// others, then gives the activation back to the window that had it before.
void KeepNonTopmost(QWidget& window);

}  // namespace vantrel
