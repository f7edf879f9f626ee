#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vantrel {

namespace {
int held = 0;  // wait cursors on Qt's override stack now
}  // namespace

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++held;
}

WaitCursor::~WaitCursor() {
    // A guard that ends inside a NormalCursorScope has nothing on the stack to take off.
    if (held == 0) return;
    QGuiApplication::restoreOverrideCursor();
    --held;
}

NormalCursorScope::NormalCursorScope() : paused(held) {
    for (int i = 0; i < paused; ++i) QGuiApplication::restoreOverrideCursor();
    held = 0;
}

NormalCursorScope::~NormalCursorScope() {
    for (int i = 0; i < paused; ++i) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    held += paused;
}

}  // namespace vantrel
