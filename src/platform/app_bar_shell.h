#pragma once

#include <QRect>

#include <memory>

class QWidget;

namespace vantrel {

// The desktop's service for bars docked along a screen edge: it registers bars, proposes and
// reserves their strips (other maximised windows keep out of a reserved strip), keeps one
// auto-hide bar per edge and tells which window is in the foreground. Rectangles are in screen
// coordinates.
class AppBarShell {
public:
    // Screen edges, by the numbers the bar's options store.
    static constexpr unsigned ABE_LEFT = 0;
    static constexpr unsigned ABE_TOP = 1;
    static constexpr unsigned ABE_RIGHT = 2;
    static constexpr unsigned ABE_BOTTOM = 3;
    static constexpr unsigned kEdgeCount = 4;

    // Whose window an answer names, seen from the asking bar.
    enum class WindowOwner { None, ThisBar, Other };

    virtual ~AppBarShell() = default;

    // The screen where bars dock: the primary screen until another is set.
    virtual QRect ScreenRect() const = 0;
    virtual void SetScreenRect(const QRect& screen) = 0;

    // Registers a bar that is not shown yet; false when it is registered already.
    virtual bool New(QWidget& bar) = 0;
    // Forgets the bar and releases its strip and auto-hide edge; false when it was not registered.
    virtual bool Remove(QWidget& bar) = 0;
    // The rectangle the bar may take at the edge, starting from the proposal: its docked side can
    // move away from the edge (below bars that were there first).
    virtual QRect QueryPos(QWidget& bar, unsigned edge, const QRect& proposed) = 0;
    // Claims the rectangle at the edge; the edge's auto-hide bar reserves nothing.
    virtual void SetPos(QWidget& bar, unsigned edge, const QRect& rect) = 0;
    // The bar was activated, or its window moved; the shell may restack.
    virtual void Activate(QWidget& bar) = 0;
    virtual void WindowPosChanged(QWidget& bar) = 0;
    // Stacks the bar above every other window of the program.
    virtual void Raise(QWidget& bar) = 0;
    // Gives the bar the keyboard, also where the desktop gives none to docked bars by itself.
    virtual void Focus(QWidget& bar) = 0;

    // The window that auto-hides at the edge.
    virtual WindowOwner GetAutoHideBar(const QWidget& bar, unsigned edge) = 0;
    // Makes the bar the edge's auto-hide bar (on) or releases it (off); false when refused: the
    // edge has another live auto-hide bar, or the bar is not the one it releases.
    virtual bool SetAutoHideBar(QWidget& bar, unsigned edge, bool on) = 0;

    // The window that has the keyboard focus on the desktop.
    virtual WindowOwner GetForegroundWindow(const QWidget& bar) = 0;
};

// The implementation that fits the running platform: the X11 one on xcb, otherwise the one that
// answers from the screen geometry. Needs the application object.
std::unique_ptr<AppBarShell> OpenAppBarShell();

}  // namespace vantrel
