#include "app/vantrel_app.h"
#include "platform/dialog_prompts.h"
#include "platform/local_instance_channel.h"
#include "platform/memory_status.h"
#include "platform/session_desktop.h"
#include "platform/settings_profile_store.h"
#include "platform/sound_player.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    // X11 first: the docked toolbar and the root-window wallpaper need it; on a Wayland desktop
    // this runs through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The settings live under the executable's own name, as each copy of the program keeps its own.
    vantrel::SettingsProfileStore profile(QFileInfo(QApplication::applicationFilePath()).completeBaseName());
    vantrel::DialogPrompts prompts;
    vantrel::LocalInstanceChannel instance;
    vantrel::SessionDesktop desktop;
    vantrel::ProcMemoryStatus memory;
    vantrel::EffectSoundPlayer sound;
    vantrel::Platform platform{profile, prompts, instance, desktop, memory, sound};

    vantrel::CVantrelApp program(platform);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    return program.Run(args);
}
