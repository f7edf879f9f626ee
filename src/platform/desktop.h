#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace vantrel {

// The desktop around the program: its panels (the taskbar), the wallpaper and the web browser.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Hides the desktop's panels behind the given full-screen window, and shows them again.
    virtual void HideTaskbar(QWidget& window) = 0;
    virtual void ShowTaskbar(QWidget& window) = 0;
    // Opens an address in the user's browser; false when nothing could open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Makes the bitmap file the desktop wallpaper, in the way the running desktop takes one; false
    // when that did not work (a tool missing or refusing, no desktop to set).
    virtual bool SetWallpaper(const QString& bitmapPath) = 0;
};

}  // namespace vantrel
