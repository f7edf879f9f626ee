#pragma once

#include "platform/app_bar_shell.h"

#include <array>
#include <vector>

namespace vantrel {

// The bar service kept inside the program, answered from the screen geometry: used where no
// desktop service for docked bars is reached (offscreen, Wayland) and by the tests. Bars stack in
// the order they registered; each edge has at most one auto-hide bar.
class ScreenAppBarShell final : public AppBarShell {
public:
    // The primary screen's geometry.
    ScreenAppBarShell();
    explicit ScreenAppBarShell(const QRect& screen) : screen(screen) {}

    QRect ScreenRect() const override { return screen; }
    bool New(QWidget& bar) override;
    bool Remove(QWidget& bar) override;
    QRect QueryPos(QWidget& bar, unsigned edge, const QRect& proposed) override;
    void SetPos(QWidget& bar, unsigned edge, const QRect& rect) override;
    void Activate(QWidget&) override {}
    void WindowPosChanged(QWidget&) override {}
    void Raise(QWidget&) override {}  // nothing of other programs to stack against
    void Focus(QWidget&) override {}
    WindowOwner GetAutoHideBar(const QWidget& bar, unsigned edge) override;
    bool SetAutoHideBar(QWidget& bar, unsigned edge, bool on) override;
    WindowOwner GetForegroundWindow(const QWidget& bar) override;

    // The strip the bar keeps free of other windows; empty when it reserves none.
    QRect ReservedRect(const QWidget& bar) const;
    bool IsRegistered(const QWidget& bar) const { return Find(bar) != nullptr; }
    // Another program's bar takes (or gives back) the auto-hide place of an edge.
    void SetForeignAutoHideBar(unsigned edge, bool on);

private:
    struct Entry {
        const QWidget* bar;
        unsigned edge = ABE_TOP;
        QRect rect;  // last claimed rectangle; empty before the first claim
    };
    struct AutoHideSlot {
        const QWidget* bar = nullptr;
        bool foreign = false;
    };

    const Entry* Find(const QWidget& bar) const;
    Entry* Find(const QWidget& bar);
    bool IsAutoHideBar(const QWidget& bar, unsigned edge) const;

    QRect screen;
    std::vector<Entry> bars;  // in registration order
    std::array<AutoHideSlot, kEdgeCount> autoHide{};
};

}  // namespace vantrel
