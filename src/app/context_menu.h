#pragma once

#include "app/command.h"

#include <QString>

#include <memory>
#include <span>

class QMenu;

namespace vantrel {

// The entries of the picture's context menu, by command id, in menu order, each with the command
// it runs.
struct ContextMenuEntry {
    int id;
    const char* text;
    CommandCall call;
};

namespace menu {
constexpr int RunStop = 32775;
constexpr int Previous = 141;
constexpr int Next = 137;
constexpr int IncreaseSpeed = 32776;
constexpr int DecreaseSpeed = 32777;
constexpr int LoadPictures = 136;
constexpr int FindPictures = 32784;
constexpr int AutoHide = 32778;
constexpr int TurnOff = 32774;
constexpr int Wallpaper = 32779;
constexpr int SaveAsBitmap = 32782;
constexpr int Rotate = 32780;
constexpr int Options = 138;
constexpr int SaveSlideShow = 32786;
constexpr int LoadSlideShow = 32787;
constexpr int ClearSlideShow = 32785;
constexpr int PictureText = 32790;
constexpr int HelpAbout = 32773;
constexpr int Website = 145;
constexpr int Exit = 134;
constexpr int Print = 32791;
}  // namespace menu

std::span<const ContextMenuEntry> ContextMenuEntries();
// The command of an entry; none for an id the menu does not hold.
std::optional<CommandCall> ContextMenuCommand(int id);

// The menu with the two changing entries set for the current state; each action's data is its id.
std::unique_ptr<QMenu> BuildContextMenu(bool showStopped, bool autoHide);

}  // namespace vantrel
