#pragma once

#include "platform/app_bar_shell.h"
#include "toolbar/app_bar_options.h"

#include <QBasicTimer>
#include <QRect>

class QTimerEvent;
class QWidget;

namespace vantrel {

class CAppBarSlider;

// The per-edge rules, each changing one side of r. Thickness: the bar is t pixels thick from its
// docked side; strip: the bar is its 2-pixel hidden strip.
QRect ApplyThickness(QRect r, unsigned edge, int t);
QRect ApplyStrip(QRect r, unsigned edge);

// Docks a window along a screen edge through the desktop's bar service and runs auto-hide: the
// hidden bar is a 2-pixel strip at the edge that slides into view when the pointer touches it.
class CAppBar {
public:
    static constexpr int TIMER_HIDE_CHECK = 1;
    static constexpr int TIMER_SHOW_CHECK = 2;
    // Pointer check of a shown auto-hide bar, in milliseconds.
    static constexpr int kHideCheckMs = 500;
    // Pointer check after a movement over the hidden strip, in milliseconds.
    static constexpr int kShowCheckMs = 50;
    // Thickness of the hidden strip in pixels: thick enough to be hit at the screen edge.
    static constexpr int kStripThickness = 2;

    CAppBar(QWidget& window, AppBarShell& shell);
    CAppBar(const CAppBar&) = delete;
    CAppBar& operator=(const CAppBar&) = delete;

    void SetOptions(const AppBarOptions& o) { options = o; }
    const AppBarOptions& GetOptions() const { return options; }

    bool Register();
    bool Unregister();
    bool IsRegistered() const { return registered; }

    // The docked rectangle the shell allows for a proposal.
    QRect QueryPos(QRect rc);
    // Claims a place at the edge; moves the window there when asked.
    void QuerySetPos(unsigned edge, const QRect& rc, bool move);
    void SetPosFromWindow();
    // Docks across the whole screen edge; true.
    bool SetSide(unsigned edge);
    bool SetAutoHide(bool on);
    void SetOnTop(bool on);
    // Docks again across the edge of the shell's screen after it changed: a docked bar claims its
    // strip there; an auto-hide bar keeps its state (its strip, or shown in full).
    void FollowScreen();

    void Hide();
    void Unhide();
    void StartHideTimer();
    void StartShowTimer();
    void KillTimer(int id);
    bool IsTimerActive(int id) const;
    // The id of the check timer an event belongs to; 0 for others.
    int TimerIdOf(const QTimerEvent& event) const;

    // The fully shown, docked rectangle last approved while auto-hide was off.
    QRect SavedRect() const { return savedRect; }
    bool IsSliding() const { return slider != nullptr; }

private:
    void Slide(const QRect& target);

    QWidget& window;
    AppBarShell& shell;
    AppBarOptions options;
    QRect savedRect;
    int savedHeight = 0;
    int savedWidth = 0;
    bool registered = false;
    QBasicTimer hideTimer;
    QBasicTimer showTimer;
    CAppBarSlider* slider = nullptr;  // the slide running now, if any
};

}  // namespace vantrel
