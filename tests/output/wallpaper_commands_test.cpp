/*
 * Checks the functions that decide how the wallpaper is set and what command lines are built for
 * it, without running a tool. ChooseWallpaperMethod picks the way from the desktop's name and the
 * session; the builders for gsettings, Plasma and xfconf-query return programs with separate
 * arguments, which are compared whole. Xfce takes two steps: the output of the list command is the
 * input of XfceSetCommands. CoverSourceRect works out which part of a picture fills a screen.
 */
#include "platform/wallpaper_commands.h"
#include "platform/root_window_wallpaper.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The desktop's name can be a colon-separated list, read from the left, so Unknown:XFCE passes
// over its first entry. With neither the name nor the session known, the result is RootWindow
// rather than an error.
TEST(WallpaperMethodTest, ChosenByTheRunningDesktop) {
    struct Case {
        const char* currentDesktop;
        const char* session;
        WallpaperMethod method;
    };
    const Case cases[] = {
        {"GNOME", "", WallpaperMethod::Gnome},
        {"ubuntu:GNOME", "ubuntu", WallpaperMethod::Gnome},
        {"Budgie:GNOME", "", WallpaperMethod::Gnome},
        {"KDE", "plasma", WallpaperMethod::Plasma},
        {"XFCE", "xfce", WallpaperMethod::Xfce},
        {"X-Cinnamon", "cinnamon", WallpaperMethod::Cinnamon},
        {"MATE", "mate", WallpaperMethod::Mate},
        // The first entry we know wins over the session.
        {"Unknown:XFCE", "plasma", WallpaperMethod::Xfce},
        // No desktop named: the session decides, with its variants.
        {"", "plasmawayland", WallpaperMethod::Plasma},
        {"", "xfce4", WallpaperMethod::Xfce},
        {"", "gnome-xorg", WallpaperMethod::Gnome},
        // Plain window managers paint no wallpaper of their own.
        {"i3", "i3", WallpaperMethod::RootWindow},
        {"", "", WallpaperMethod::RootWindow},
        {"LXDE", "openbox", WallpaperMethod::RootWindow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseWallpaperMethod(c.currentDesktop, c.session), c.method)
            << c.currentDesktop << " / " << c.session;
}

TEST(WallpaperCommandsTest, GsettingsSetsUrisAsQuotedStrings) {
    const QString path = "/home/ann/.local/share/Vantrel/Vantrel.bmp";
    // gsettings parses the value as GVariant text, so the single quotes belong to the argument
    // itself.
    const QString uri = "'file:///home/ann/.local/share/Vantrel/Vantrel.bmp'";
    const std::vector<ToolCommand> gnome{
        {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}},
        {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}}};
    EXPECT_EQ(GsettingsCommands(WallpaperMethod::Gnome, path), gnome);
    EXPECT_EQ(
        GsettingsCommands(WallpaperMethod::Cinnamon, path),
        (std::vector<ToolCommand>{{"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", uri}}}));
    EXPECT_EQ(GsettingsCommands(WallpaperMethod::Mate, path),
              (std::vector<ToolCommand>{
                  {"gsettings", {"set", "org.mate.background", "picture-filename", "'" + path + "'"}}}));
    EXPECT_TRUE(GsettingsCommands(WallpaperMethod::Xfce, path).empty());

    // Spaces and quotes in the folder stay inside the one argument.
    const QString odd = "/home/o'brien/my pics/Vantrel.bmp";
    // Two encodings apply in turn: the URI turns the space into %20 but leaves the apostrophe,
    // which the GVariant quoting then escapes with a backslash.
    EXPECT_EQ(GsettingsCommands(WallpaperMethod::Gnome, odd)[0].arguments.last(),
              "'file:///home/o\\'brien/my%20pics/Vantrel.bmp'");
    EXPECT_EQ(GVariantString("a\\b'c"), "'a\\\\b\\'c'");
}

TEST(WallpaperCommandsTest, PlasmaGetsThePathAsOneArgumentOrAsAnEscapedScriptString) {
    const QString path = "/tmp/x\"y/Vantrel.bmp";
    EXPECT_EQ(PlasmaApplyCommand(path), (ToolCommand{"plasma-apply-wallpaperimage", {path}}));
    // A bare double quote from the path would end the script's string early; in the file URL it
    // becomes %22. The command above needs no such step, as the path is an argument of its own.
    const QString script = PlasmaWallpaperScript(path);
    EXPECT_TRUE(script.contains("d.writeConfig(\"Image\", \"file:///tmp/x%22y/Vantrel.bmp\");"))
        << script.toStdString();
    EXPECT_TRUE(script.contains("d.wallpaperPlugin = \"org.kde.image\";"));
}

TEST(WallpaperCommandsTest, XfceSetsEveryLastImageProperty) {
    EXPECT_EQ(XfceListCommand(), (ToolCommand{"xfconf-query", {"-c", "xfce4-desktop", "-l"}}));
    // Of these four properties only the two ending in last-image give a command, in the order of
    // the listing.
    const QString listing =
        "/backdrop/screen0/monitorVirtual-1/workspace0/image-style\n"
        "/backdrop/screen0/monitorVirtual-1/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
        "/desktop-icons/style\n";
    const QString path = "/data/Vantrel.bmp";
    const std::vector<ToolCommand> expected{
        {"xfconf-query",
         {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorVirtual-1/workspace0/last-image", "-s", path}},
        {"xfconf-query",
         {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "-s", path}},
    };
    EXPECT_EQ(XfceSetCommands(listing, path), expected);
    // A desktop that never had a wallpaper gets the first monitor's property made.
    EXPECT_EQ(
        XfceSetCommands("/desktop-icons/style\n", path),
        (std::vector<ToolCommand>{{"xfconf-query",
                                   {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image",
                                    "-n", "-t", "string", "-s", path}}}));
}

TEST(CoverSourceRectTest, KeepsProportionsAndCentresTheCut) {
    struct Case {
        QSize picture, screen;
        QRect expected;
    };
    // The result is the largest part of the picture with the screen's proportions. For 800 x 600
    // on 1280 x 1024 the full height of 600 goes with a width of 600 x 1280 / 1024 = 750, and the
    // 50 left over are split into 25 on each side. An empty picture gives an empty rectangle.
    const Case cases[] = {
        {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
        {{2000, 1000}, {1000, 1000}, {500, 0, 1000, 1000}},  // wider: the sides go
        {{1000, 2000}, {1000, 1000}, {0, 500, 1000, 1000}},  // taller: top and bottom go
        {{800, 600}, {1280, 1024}, {25, 0, 750, 600}},
        {{0, 0}, {1280, 1024}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(CoverSourceRect(c.picture, c.screen), c.expected) << c.picture.width();
}

}  // namespace
}  // namespace vantrel
