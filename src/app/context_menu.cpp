/*
 * Holds the picture menu as one constant table that ties each entry's id to its text and its
 * command. BuildContextMenu makes the actions from the table and stores the id in each;
 * ContextMenuCommand turns an id back into the command, so the menu built here runs nothing by
 * itself. A new table row, with the array's size raised to match, appears in the menu and can be
 * looked up without further code here.
 */
#include "app/context_menu.h"

#include <QMenu>

#include <array>

namespace vantrel {

namespace {

// "\t" separates an entry's text from its shortcut, which the menu shows right-aligned.
constexpr std::array<ContextMenuEntry, 21> Entries{{
    {menu::RunStop, "Run/Stop \t Return", {Command::RunOrStop}},
    {menu::Previous, "Preview \t Left arrow", {Command::Previous}},
    {menu::Next, "Next \t Right arrow", {Command::Next}},
    {menu::IncreaseSpeed, "Increase speed (+) \t Up arrow", {Command::SpeedStep, 1}},
    {menu::DecreaseSpeed, "Decrease speed (-) \t Down arrow", {Command::SpeedStep, -1}},
    {menu::LoadPictures, "Load pictures... \t L", {Command::Load}},
    {menu::FindPictures, "Find pictures... \t F3", {Command::Find}},
    {menu::AutoHide, "Autohide toolbar \t T", {Command::ToggleAutoHide}},
    {menu::TurnOff, "Turn Off \t Esc", {Command::ViewToggle}},
    {menu::Wallpaper, "Set as Desktop Wallpaper", {Command::Wallpaper}},
    {menu::SaveAsBitmap, "Save As Bitmap...", {Command::SaveAsBitmap}},
    {menu::Rotate, "&Rotate 90 \t Page Down", {Command::RotateWithShowStopped}},
    {menu::Options, "Options... \t O", {Command::Options}},
    {menu::SaveSlideShow, "Save Slide Show to file... \t S", {Command::SaveShow}},
    {menu::LoadSlideShow, "Load Slide Show from file... \t F", {Command::LoadShow}},
    {menu::ClearSlideShow, "Clear/remove current slide show", {Command::ClearShow}},
    {menu::PictureText, "Set picture text... \t E", {Command::PictureText}},
    {menu::HelpAbout, "Help and About... \t F1", {Command::About}},
    {menu::Website, "Vantrel Website", {Command::Website}},
    {menu::Exit, "Exit... \t Alt+F4", {Command::Exit}},
    {menu::Print, "Print picture", {Command::Print}},
}};

}  // namespace

// Views the constant table itself, so the span stays valid for the whole run.
std::span<const ContextMenuEntry> ContextMenuEntries() { return Entries; }

std::optional<CommandCall> ContextMenuCommand(int id) {
    for (const ContextMenuEntry& entry : Entries)
        if (entry.id == id) return entry.call;
    return std::nullopt;
}

// The texts are fixed when the menu is built, so a later change of either state needs a new menu.
// The menu has no parent: the returned pointer owns it, and with it the actions.
std::unique_ptr<QMenu> BuildContextMenu(bool showStopped, bool autoHide) {
    auto result = std::make_unique<QMenu>();
    for (const ContextMenuEntry& entry : Entries) {
        QString text = QString::fromLatin1(entry.text);
        // Names what a click would do, not the current state: a stopped show offers "Run".
        if (entry.id == menu::RunStop) text = showStopped ? "Run \t Return" : "Stop \t Return";
        if (entry.id == menu::AutoHide) text = autoHide ? "Autohide toolbar - Off \t T" : "Autohide toolbar - On  \t T";
        QAction* action = result->addAction(text);
        action->setData(entry.id);
    }
    return result;
}

}  // namespace vantrel
