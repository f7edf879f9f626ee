/*
 * Carries out desktop actions through the window's state, Qt's URL opener and, for wallpaper,
 * whatever the running desktop understands. SetWallpaper picks a method from two environment
 * variables, then runs settings tools, calls the Plasma shell over the session bus or paints the
 * X11 root window. The tools and the bus call block the caller, each within a time limit, and
 * report success as a bool.
 */
#include "platform/session_desktop.h"

#include "platform/root_window_wallpaper.h"
#include "platform/session_bus.h"
#include "platform/wallpaper_commands.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QImage>
#include <QProcess>
#include <QWidget>

namespace vantrel {

namespace {

constexpr int kToolStartMs = 3000;    // a tool that has not started by then is taken as missing
constexpr int kToolFinishMs = 15000;  // a desktop's settings tool answers well within this

// Runs a tool with its argument list (no shell); true when it ran and exited with 0. Its standard
// output goes to `output` when given.
bool RunTool(const ToolCommand& command, QByteArray* output = nullptr) {
    QProcess process;
    // Error output stays visible on our own stderr and out of the captured standard output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With the null device as input, a tool that tries to read gets end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(command.program, command.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(kToolStartMs)) return false;
    if (!process.waitForFinished(kToolFinishMs)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        process.waitForFinished();
        return false;
    }
    if (output) *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool RunGsettings(WallpaperMethod method, const QString& bitmapPath) {
    const std::vector<ToolCommand> commands = GsettingsCommands(method, bitmapPath);
    if (commands.empty() || !RunTool(commands.front())) return false;
    // The first command alone decides success; the results of the others are ignored.
    for (size_t i = 1; i < commands.size(); ++i) RunTool(commands[i]);
    return true;
}

bool SetPlasmaWallpaper(const QString& bitmapPath) {
    if (RunTool(PlasmaApplyCommand(bitmapPath))) return true;
    // Older Plasma has no such tool: its shell takes a script over the session bus.
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                       QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << PlasmaWallpaperScript(bitmapPath);
    const QDBusMessage reply = SessionBus().call(call, QDBus::Block, kToolFinishMs);
    // An error reply, which an unconnected bus also yields, counts as failure.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SetXfceWallpaper(const QString& bitmapPath) {
    QByteArray listing;
    if (!RunTool(XfceListCommand(), &listing)) return false;
    // RunTool stands left of && in the loop, so one failed command does not keep the remaining
    // ones from running.
    bool all = true;
    for (const ToolCommand& command : XfceSetCommands(QString::fromLocal8Bit(listing), bitmapPath))
        all = RunTool(command) && all;
    return all;
}

}  // namespace

void SessionDesktop::HideTaskbar(QWidget& window) {
    // Only the two flags change; others, such as minimized, are kept.
    window.setWindowState((window.windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
}

void SessionDesktop::ShowTaskbar(QWidget& window) {
    // A window that is not full screen is left alone, so a call without an earlier HideTaskbar
    // does not maximize it.
    if (window.windowState() & Qt::WindowFullScreen)
        window.setWindowState((window.windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
}

bool SessionDesktop::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool SessionDesktop::SetWallpaper(const QString& bitmapPath) {
    const WallpaperMethod method =
        ChooseWallpaperMethod(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("DESKTOP_SESSION"));
    switch (method) {
        case WallpaperMethod::Gnome:
        case WallpaperMethod::Cinnamon:
        case WallpaperMethod::Mate: return RunGsettings(method, bitmapPath);
        case WallpaperMethod::Plasma: return SetPlasmaWallpaper(bitmapPath);
        case WallpaperMethod::Xfce: return SetXfceWallpaper(bitmapPath);
        case WallpaperMethod::RootWindow: break;
    }
    return SetRootWindowWallpaper(QImage(bitmapPath));
}

}  // namespace vantrel
