#pragma once

#include "platform/desktop.h"

namespace vantrel {

// Desktop of an X11 (or other Qt) session. The panels are hidden by making the window full screen,
// which every window manager stacks above its panels; nothing of the desktop itself is changed,
// so a program that dies leaves the desktop as it was.
class SessionDesktop final : public Desktop {
public:
    void HideTaskbar(QWidget& window) override;
    void ShowTaskbar(QWidget& window) override;
    bool OpenUrl(const QUrl& url) override;
    bool SetWallpaper(const QString& bitmapPath) override;
};

}  // namespace vantrel
