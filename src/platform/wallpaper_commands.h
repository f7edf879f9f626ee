#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vantrel {

// How the running desktop takes a new wallpaper.
enum class WallpaperMethod {
    Gnome,       // gsettings, org.gnome.desktop.background (also Unity, Budgie, Pantheon)
    Cinnamon,    // gsettings, org.cinnamon.desktop.background
    Mate,        // gsettings, org.mate.background
    Plasma,      // plasma-apply-wallpaperimage, else the shell's evaluateScript over D-Bus
    Xfce,        // xfconf-query on every last-image property of xfce4-desktop
    RootWindow,  // the X11 root window's background pixmap
};

// One program run with its own argument list; never a shell string.
struct ToolCommand {
    QString program;
    QStringList arguments;
    bool operator==(const ToolCommand&) const = default;
};

// The method for the desktop named by XDG_CURRENT_DESKTOP (a colon-separated list, first known
// entry wins) or, when that names none we know, by DESKTOP_SESSION; the root window otherwise.
WallpaperMethod ChooseWallpaperMethod(const QString& currentDesktop, const QString& desktopSession);

// A text as a GVariant string literal, so gsettings never reads it as anything else.
QString GVariantString(const QString& text);

// The gsettings runs for the Gnome, Cinnamon and Mate methods; the first one must succeed, the others
// may fail (older GNOME has no dark-style key). Empty for the other methods.
std::vector<ToolCommand> GsettingsCommands(WallpaperMethod method, const QString& bitmapPath);

ToolCommand PlasmaApplyCommand(const QString& bitmapPath);
// The Plasma shell script that sets the picture on every desktop; the path is a quoted,
// escaped script string.
QString PlasmaWallpaperScript(const QString& bitmapPath);

// Lists the xfce4-desktop properties.
ToolCommand XfceListCommand();
// One set command per "…/last-image" property in the listing; when there is none, one that creates
// the first monitor's property.
std::vector<ToolCommand> XfceSetCommands(const QString& propertyListing, const QString& bitmapPath);

}  // namespace vantrel
