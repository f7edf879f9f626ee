/*
 * Takes the stay-on-top flag off a widget's window, shows it if hidden, and returns the activation
 * to the previously active window.
 */
#include "find/keep_non_topmost.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vantrel {

void KeepNonTopmost(QWidget& window) {
    // Null when no window of this application was active.
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags & Qt::WindowStaysOnTopHint) {
        const Qt::WindowFlags ordinary = flags & ~Qt::WindowStaysOnTopHint;
        if (QWindow* handle = window.windowHandle()) {
            // Changed in place: setWindowFlags would re-create the window, hiding and moving it.
            window.overrideWindowFlags(ordinary);
            // overrideWindowFlags changes only the widget's record; this tells the window system.
            handle->setFlags(ordinary);
        } else {
            window.setWindowFlags(ordinary);
        }
    }
    if (!window.isVisible()) window.show();
    if (foreground && foreground != &window && QApplication::activeWindow() != foreground) foreground->activateWindow();
}

}  // namespace vantrel
