#pragma once

namespace vantrel {

// Shows the wait cursor for its lifetime; guards nest.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal pointer for its lifetime, whatever wait cursors are held around it: a dialog that
// waits for the user is not busy work. The wait cursors come back when it ends.
class NormalCursorScope {
public:
    NormalCursorScope();
    ~NormalCursorScope();
    NormalCursorScope(const NormalCursorScope&) = delete;
    NormalCursorScope& operator=(const NormalCursorScope&) = delete;

private:
    int paused = 0;  // wait cursors taken off while the scope lives
};

}  // namespace vantrel
