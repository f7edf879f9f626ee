#include "app/context_menu.h"

#include <QMenu>

#include <array>

namespace vantrel {

namespace {

// "\t" separates an entry's text from its shortcut, which the menu shows right-aligned.
constexpr std::array<ContextMenuEntry, 21> Entries{{
    {menu::RunStop, "Run/Stop \t Return"},
    {menu::Previous, "Preview \t Left arrow"},
    {menu::Next, "Next \t Right arrow"},
    {menu::IncreaseSpeed, "Increase speed (+) \t Up arrow"},
    {menu::DecreaseSpeed, "Decrease speed (-) \t Down arrow"},
    {menu::LoadPictures, "Load pictures... \t L"},
    {menu::FindPictures, "Find pictures... \t F3"},
    {menu::AutoHide, "Autohide toolbar \t T"},
    {menu::TurnOff, "Turn Off \t Esc"},
    {menu::Wallpaper, "Set as Desktop Wallpaper"},
    {menu::SaveAsBitmap, "Save As Bitmap..."},
    {menu::Rotate, "&Rotate 90 \t Page Down"},
    {menu::Options, "Options... \t O"},
    {menu::SaveSlideShow, "Save Slide Show to file... \t S"},
    {menu::LoadSlideShow, "Load Slide Show from file... \t F"},
    {menu::ClearSlideShow, "Clear/remove current slide show"},
    {menu::PictureText, "Set picture text... \t E"},
    {menu::HelpAbout, "Help and About... \t F1"},
    {menu::Website, "Vantrel Website"},
    {menu::Exit, "Exit... \t Alt+F4"},
    {menu::Print, "Print picture"},
}};

}  // namespace

std::span<const ContextMenuEntry> ContextMenuEntries() { return Entries; }

std::unique_ptr<QMenu> BuildContextMenu(bool showStopped, bool autoHide) {
    auto result = std::make_unique<QMenu>();
    for (const ContextMenuEntry& entry : Entries) {
        QString text = QString::fromLatin1(entry.text);
        if (entry.id == menu::RunStop) text = showStopped ? "Run \t Return" : "Stop \t Return";
        if (entry.id == menu::AutoHide) text = autoHide ? "Autohide toolbar - Off \t T" : "Autohide toolbar - On  \t T";
        QAction* action = result->addAction(text);
        action->setData(entry.id);
    }
    return result;
}

}  // namespace vantrel
