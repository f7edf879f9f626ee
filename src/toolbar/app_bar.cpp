/*
 * Keeps a window docked at a screen edge through AppBarShell and slides it in and out while
 * auto-hide is on. SetSide, SetPosFromWindow and SetAutoHide each propose a rectangle to
 * QuerySetPos, which lets the shell adjust it, claims the result and remembers it in savedRect
 * while the bar is docked. Hide and Unhide claim nothing and slide between savedRect and its
 * strip. Edge and thickness come from options, so these must be set before the first docking.
 * Timer events go to the window, which translates them with TimerIdOf.
 */
#include "toolbar/app_bar.h"

#include "toolbar/app_bar_slider.h"

#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

namespace vantrel {

QRect ApplyThickness(QRect r, unsigned edge, int t) {
    switch (edge) {
        case AppBarShell::ABE_LEFT: r.setWidth(t); break;
        case AppBarShell::ABE_TOP: r.setHeight(t); break;
        // Moving the left side keeps the right one in place: x 0, width 1920 and t 60 give left
        // 1860 and width 60, flush with the right edge. setWidth would keep the left side instead.
        case AppBarShell::ABE_RIGHT: r.setLeft(r.x() + r.width() - t); break;
        case AppBarShell::ABE_BOTTOM: r.setTop(r.y() + r.height() - t); break;
        default: break;
    }
    return r;
}

QRect ApplyStrip(QRect r, unsigned edge) { return ApplyThickness(r, edge, CAppBar::kStripThickness); }

CAppBar::CAppBar(QWidget& window, AppBarShell& shell) : window(window), shell(shell) { SetOnTop(true); }

bool CAppBar::Register() {
    registered = shell.New(window);
    return registered;
}

bool CAppBar::Unregister() {
    const bool removed = shell.Remove(window);
    registered = !removed;
    return removed;
}

QRect CAppBar::QueryPos(QRect rc) {
    const QRect screen = shell.ScreenRect();
    if (options.edge == AppBarShell::ABE_TOP || options.edge == AppBarShell::ABE_BOTTOM) {
        rc.setLeft(screen.left());
        rc.setRight(screen.right());
    } else {
        rc.setTop(screen.top());
        rc.setBottom(screen.bottom());
    }
    rc = shell.QueryPos(window, options.edge, rc);
    // Docked, the bar keeps its thickness wherever the shell put its docked side; auto-hidden, the
    // shell's rectangle stands.
    if (!options.autoHide) {
        const bool horizontal = options.edge == AppBarShell::ABE_TOP || options.edge == AppBarShell::ABE_BOTTOM;
        rc = ApplyThickness(rc, options.edge, horizontal ? options.height : options.width);
    }
    return rc;
}

void CAppBar::QuerySetPos(unsigned edge, const QRect& rc, bool move) {
    // The edge is stored first because QueryPos reads it from options.
    options.edge = edge;
    const QRect placed = QueryPos(rc);
    shell.SetPos(window, edge, placed);
    if (move) window.setGeometry(placed);
    if (!options.autoHide) savedRect = placed;
}

void CAppBar::SetPosFromWindow() {
    if (registered) QuerySetPos(options.edge, window.geometry(), true);
}

bool CAppBar::SetSide(unsigned edge) {
    const bool horizontal = edge == AppBarShell::ABE_TOP || edge == AppBarShell::ABE_BOTTOM;
    const QRect r = ApplyThickness(shell.ScreenRect(), edge, horizontal ? options.height : options.width);
    QuerySetPos(edge, r, true);
    return true;
}

bool CAppBar::SetAutoHide(bool on) {
    if (on) {
        if (shell.GetAutoHideBar(window, options.edge) != AppBarShell::WindowOwner::None) return false;
        if (!shell.SetAutoHideBar(window, options.edge, true)) return false;
        // Set before QuerySetPos: with the flag on, QueryPos does not thicken the strip to the
        // full bar again, and savedRect is left alone.
        options.autoHide = true;
        savedWidth = options.width;
        savedHeight = options.height;
        // The bar becomes its strip at once; savedRect keeps the full rectangle.
        QuerySetPos(options.edge, ApplyStrip(savedRect, options.edge), true);
    } else {
        // Not this edge's auto-hide bar (the usual case at start, when the bar is docked already), or
        // the shell refused: nothing changes, and nothing is worth telling the user.
        if (shell.GetAutoHideBar(window, options.edge) != AppBarShell::WindowOwner::ThisBar) return false;
        if (!shell.SetAutoHideBar(window, options.edge, false)) return false;
        // Cleared before SetSide, so that the thickness restored below is applied and savedRect is
        // refreshed.
        options.autoHide = false;
        options.width = savedWidth;
        options.height = savedHeight;
        SetSide(options.edge);
    }
    SetOnTop(true);
    return true;
}

void CAppBar::SetOnTop(bool on) {
    options.onTop = on;
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    if (QWindow* handle = window.windowHandle()) {
        // A shown window changes its stacking in place; re-setting the widget's flags would hide it.
        Qt::WindowFlags flags = window.windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, on);
        // This only updates the widget's own record of its flags; setFlags below is what reaches
        // the shown window.
        window.overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void CAppBar::Hide() {
    if (!options.autoHide) return;
    // Raised before the slide, which serves events: StartShowTimer arms its check only while this
    // is set.
    options.hiding = true;
    Slide(ApplyStrip(savedRect, options.edge));
}

void CAppBar::Unhide() {
    Slide(savedRect);
    options.hiding = false;
    StartHideTimer();
}

void CAppBar::Slide(const QRect& target) {
    if (slider) {  // a slide runs already (events are served during it): turn it around
        slider->Retarget(target);
        return;
    }
    CAppBarSlider slide;
    // Published for the length of the slide so that a nested Hide or Unhide finds it, and cleared
    // before the local object ends.
    slider = &slide;
    slide.Slide(window, target);
    slider = nullptr;
}

void CAppBar::StartHideTimer() {
    if (options.autoHide) hideTimer.start(kHideCheckMs, &window);
}

void CAppBar::StartShowTimer() {
    // Starting a running timer restarts it, so the check comes 50 ms after the last movement, not
    // the first.
    if (options.autoHide && options.hiding) showTimer.start(kShowCheckMs, &window);
}

void CAppBar::KillTimer(int id) {
    if (id == TIMER_HIDE_CHECK) hideTimer.stop();
    if (id == TIMER_SHOW_CHECK) showTimer.stop();
}

bool CAppBar::IsTimerActive(int id) const {
    if (id == TIMER_HIDE_CHECK) return hideTimer.isActive();
    if (id == TIMER_SHOW_CHECK) return showTimer.isActive();
    return false;
}

int CAppBar::TimerIdOf(const QTimerEvent& event) const {
    // A stopped QBasicTimer has the id 0, so only running timers are compared.
    if (hideTimer.isActive() && event.timerId() == hideTimer.timerId()) return TIMER_HIDE_CHECK;
    if (showTimer.isActive() && event.timerId() == showTimer.timerId()) return TIMER_SHOW_CHECK;
    return 0;
}

}  // namespace vantrel
