/*
 * Keeps docked bars in an in-memory list and works out where each may sit on a fixed screen
 * rectangle. A bar registers with New, asks QueryPos for a place and claims one with SetPos; that
 * claim is what bars registered later are measured against. A separate table holds one auto-hide
 * place per edge, and the bar in it reserves nothing there. Bars are told apart by address, which
 * Remove clears from both list and table.
 */
#include "platform/screen_app_bar_shell.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vantrel {
namespace {

QRect PrimaryScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed rectangle serves when Qt has no screen, so positions can still be worked out.
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// How far from the edge a reserved rectangle reaches, in pixels into the screen.
int Depth(const QRect& screen, unsigned edge, const QRect& r) {
    // Measured to the side of r that faces the middle of the screen, so a gap between edge and bar
    // counts too. On a screen 1080 high, a bottom bar at y 1040 gives 1080 - 1040 = 40.
    switch (edge) {
        case AppBarShell::ABE_LEFT: return r.x() + r.width() - screen.x();
        case AppBarShell::ABE_TOP: return r.y() + r.height() - screen.y();
        case AppBarShell::ABE_RIGHT: return screen.x() + screen.width() - r.x();
        default: return screen.y() + screen.height() - r.y();
    }
}

// Moves the docked side of r (the one on the edge) to `depth` pixels into the screen, keeping the
// opposite side unless the rectangle would turn inside out.
QRect MoveDockedSide(const QRect& screen, unsigned edge, QRect r, int depth) {
    switch (edge) {
        case AppBarShell::ABE_LEFT: {
            const int left = screen.x() + depth;
            r.setLeft(left);
            if (r.width() < 0) r.setWidth(0);
            break;
        }
        case AppBarShell::ABE_TOP: {
            const int top = screen.y() + depth;
            // setTop leaves the bottom where it is, so the strip shrinks instead of sliding: at
            // depth 30, y 0 with height 50 becomes y 30 with height 20.
            r.setTop(top);
            if (r.height() < 0) r.setHeight(0);
            break;
        }
        case AppBarShell::ABE_RIGHT: {
            const int right = screen.x() + screen.width() - depth;  // exclusive
            // QRect counts its right side as x + width - 1, hence the 1 taken off the exclusive
            // bound.
            r.setRight(right - 1);
            if (r.width() < 0) r.setLeft(right);
            break;
        }
        default: {
            const int bottom = screen.y() + screen.height() - depth;  // exclusive
            r.setBottom(bottom - 1);
            if (r.height() < 0) r.setTop(bottom);
            break;
        }
    }
    return r;
}

}  // namespace

ScreenAppBarShell::ScreenAppBarShell() : screen(PrimaryScreenRect()) {}

const ScreenAppBarShell::Entry* ScreenAppBarShell::Find(const QWidget& bar) const {
    const auto it = std::find_if(bars.begin(), bars.end(), [&](const Entry& e) { return e.bar == &bar; });
    return it == bars.end() ? nullptr : &*it;
}

ScreenAppBarShell::Entry* ScreenAppBarShell::Find(const QWidget& bar) {
    return const_cast<Entry*>(std::as_const(*this).Find(bar));
}

bool ScreenAppBarShell::IsAutoHideBar(const QWidget& bar, unsigned edge) const {
    return edge < kEdgeCount && !autoHide[edge].foreign && autoHide[edge].bar == &bar;
}

bool ScreenAppBarShell::New(QWidget& bar) {
    if (Find(bar)) return false;
    // Appending sets the stacking order; with its empty rectangle the bar pushes no other until
    // SetPos.
    bars.push_back(Entry{&bar, ABE_TOP, {}});
    return true;
}

bool ScreenAppBarShell::Remove(QWidget& bar) {
    const auto it = std::find_if(bars.begin(), bars.end(), [&](const Entry& e) { return e.bar == &bar; });
    if (it == bars.end()) return false;
    bars.erase(it);
    // A slot left behind would keep the edge taken by a bar that is no longer registered.
    for (AutoHideSlot& slot : autoHide)
        if (slot.bar == &bar) slot = AutoHideSlot{};
    return true;
}

QRect ScreenAppBarShell::QueryPos(QWidget& bar, unsigned edge, const QRect& proposed) {
    if (edge >= kEdgeCount || IsAutoHideBar(bar, edge)) return proposed;  // auto-hide bars sit at the edge
    // Below the strips of the bars that docked at this edge before this one.
    int depth = 0;
    // Stopping at the bar itself lets earlier bars push later ones but not the reverse. An
    // unregistered bar is not met in the list and goes below all claims at the edge.
    for (const Entry& other : bars) {
        if (other.bar == &bar) break;
        if (other.edge == edge && !other.rect.isEmpty() && !IsAutoHideBar(*other.bar, edge))
            depth = std::max(depth, Depth(screen, edge, other.rect));
    }
    return depth > 0 ? MoveDockedSide(screen, edge, proposed, depth) : proposed;
}

void ScreenAppBarShell::SetPos(QWidget& bar, unsigned edge, const QRect& rect) {
    if (Entry* entry = Find(bar)) {
        entry->edge = edge;
        entry->rect = rect;
    }
}

QRect ScreenAppBarShell::ReservedRect(const QWidget& bar) const {
    const Entry* entry = Find(bar);
    if (!entry || IsAutoHideBar(bar, entry->edge)) return {};
    return entry->rect;
}

AppBarShell::WindowOwner ScreenAppBarShell::GetAutoHideBar(const QWidget& bar, unsigned edge) {
    if (edge >= kEdgeCount) return WindowOwner::None;
    const AutoHideSlot& slot = autoHide[edge];
    if (slot.foreign) return WindowOwner::Other;
    if (!slot.bar) return WindowOwner::None;
    return slot.bar == &bar ? WindowOwner::ThisBar : WindowOwner::Other;
}

bool ScreenAppBarShell::SetAutoHideBar(QWidget& bar, unsigned edge, bool on) {
    if (edge >= kEdgeCount || !Find(bar)) return false;
    AutoHideSlot& slot = autoHide[edge];
    if (on) {
        // Taking a place the bar already holds succeeds; one held by another bar or program is
        // refused.
        if (slot.foreign || (slot.bar && slot.bar != &bar)) return false;
        slot.bar = &bar;
        return true;
    }
    if (slot.foreign || slot.bar != &bar) return false;
    slot.bar = nullptr;
    return true;
}

AppBarShell::WindowOwner ScreenAppBarShell::GetForegroundWindow(const QWidget& bar) {
    const QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) return WindowOwner::None;
    // A bar without a native window has a null handle, which cannot equal the non-null focus.
    return focus == bar.windowHandle() ? WindowOwner::ThisBar : WindowOwner::Other;
}

void ScreenAppBarShell::SetForeignAutoHideBar(unsigned edge, bool on) {
    if (edge >= kEdgeCount) return;
    autoHide[edge].foreign = on;
    // A slot is not both foreign and held by a bar of ours. Giving the place back does not restore
    // the evicted bar; it must call SetAutoHideBar again.
    if (on) autoHide[edge].bar = nullptr;
}

}  // namespace vantrel
