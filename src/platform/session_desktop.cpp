#include "platform/session_desktop.h"

#include <QDesktopServices>
#include <QWidget>

namespace vantrel {

void SessionDesktop::HideTaskbar(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
}

void SessionDesktop::ShowTaskbar(QWidget& window) {
    if (window.windowState() & Qt::WindowFullScreen)
        window.setWindowState((window.windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
}

bool SessionDesktop::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace vantrel
