#pragma once

#include "platform/app_bar_shell.h"

#include <xcb/xcb.h>

#include <array>
#include <vector>

namespace vantrel {

// The bar service of an X11 desktop. A bar is a dock window (kept above others) that reserves
// its strip with _NET_WM_STRUT_PARTIAL, so the window manager keeps maximised windows out of it;
// an auto-hidden bar reserves nothing. The auto-hide bar of each edge is kept in a property of
// the root window, shared by every program that uses it; an entry whose window is gone counts as
// free. Everything set is cleared again when a bar is removed or the shell ends.
class X11AppBarShell final : public AppBarShell {
public:
    // The service over the application's X connection; none when the application does not run on
    // X11.
    static std::unique_ptr<X11AppBarShell> Open();
    X11AppBarShell(xcb_connection_t* connection, xcb_window_t root);
    ~X11AppBarShell() override;
    X11AppBarShell(const X11AppBarShell&) = delete;
    X11AppBarShell& operator=(const X11AppBarShell&) = delete;

    QRect ScreenRect() const override;
    void SetScreenRect(const QRect& rect) override { screen = rect; }
    bool New(QWidget& bar) override;
    bool Remove(QWidget& bar) override;
    QRect QueryPos(QWidget& bar, unsigned edge, const QRect& proposed) override;
    void SetPos(QWidget& bar, unsigned edge, const QRect& rect) override;
    void Activate(QWidget&) override {}
    void WindowPosChanged(QWidget&) override {}
    void Raise(QWidget& bar) override;
    void Focus(QWidget& bar) override;
    WindowOwner GetAutoHideBar(const QWidget& bar, unsigned edge) override;
    bool SetAutoHideBar(QWidget& bar, unsigned edge, bool on) override;
    WindowOwner GetForegroundWindow(const QWidget& bar) override;

    // The name of the root window property that lists the auto-hide bar of each edge.
    static constexpr char kAutoHideProperty[] = "_VANTREL_APPBAR_AUTOHIDE";

private:
    struct Entry {
        QWidget* bar;
        xcb_window_t window;
        unsigned edge = ABE_TOP;
        QRect rect;
        bool autoHide = false;  // holds an edge's auto-hide place
    };

    Entry* Find(const QWidget& bar);
    std::array<xcb_window_t, kEdgeCount> ReadAutoHideBars();
    void WriteAutoHideBars(const std::array<xcb_window_t, kEdgeCount>& windows);
    bool IsAlive(xcb_window_t window);
    void WriteStrut(const Entry& entry);
    void ClearStrut(const Entry& entry);
    void Release(const Entry& entry);

    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_atom_t strutPartial;
    xcb_atom_t strut;
    xcb_atom_t windowType;
    xcb_atom_t windowTypeDock;
    xcb_atom_t activeWindow;
    xcb_atom_t restackWindow;
    xcb_atom_t autoHideBars;
    std::vector<Entry> bars;
    QRect screen;  // empty: the primary screen
};

}  // namespace vantrel
