#include "app/command_line_args.h"
#include "app/usage.h"
#include "app/vantrel_app.h"
#include "display/early_picture.h"
#include "platform/dialog_prompts.h"
#include "platform/file_name_bytes.h"
#include "platform/font_setup.h"
#include "platform/large_block_allocation.h"
#include "platform/local_instance_channel.h"
#include "platform/memory_status.h"
#include "platform/session_desktop.h"
#include "platform/session_idle_inhibitor.h"
#include "platform/settings_profile_store.h"
#include "platform/sound_player.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    vantrel::MapLargeBlocksSeparately();
    // --help and --version answer without a display.
    QStringList given;
    for (int i = 1; i < argc; ++i) given << vantrel::DecodeBytes(argv[i]);
    const vantrel::CCommandLineArgs commandLine = vantrel::CCommandLineArgs::Parse(given);
    if (commandLine.help || commandLine.version) {
        const QString text = commandLine.help ? vantrel::UsageText() : vantrel::VersionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    // Fontconfig reads its set-up meanwhile, off the way to the first picture.
    const std::jthread fontSetup = vantrel::SetUpFontsAhead();

    // X11 first: the docked toolbar and the root-window wallpaper need it; on a Wayland desktop
    // this runs through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const std::jthread fontList = vantrel::ListFontsAhead();
    // The first picture is read and decoded on a thread of its own while the window and the list
    // are made; the window's picture cache takes it over.
    vantrel::CEarlyPicture early(commandLine.StartsWithSlideShow() ? QStringList() : commandLine.arguments);
    vantrel::CEarlyPicture::SetStarted(&early);
    // No application display name: the window system would append it to every dialog's title.
    QApplication::setQuitOnLastWindowClosed(false);

    // The settings live under the executable's own name, as each copy of the program keeps its own.
    vantrel::SettingsProfileStore profile(QFileInfo(QApplication::applicationFilePath()).completeBaseName());
    vantrel::DialogPrompts prompts;
    vantrel::LocalInstanceChannel instance;
    vantrel::SessionDesktop desktop;
    vantrel::ProcMemoryStatus memory;
    vantrel::EffectSoundPlayer sound;
    vantrel::SessionIdleInhibitor idle;
    const std::unique_ptr<vantrel::AppBarShell> appBars = vantrel::OpenAppBarShell();
    vantrel::Platform platform{profile, prompts, instance, desktop, memory, sound, *appBars, &idle};

    vantrel::CVantrelApp program(platform);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const int code = program.Run(args);
    vantrel::CEarlyPicture::SetStarted(nullptr);
    return code;
}
