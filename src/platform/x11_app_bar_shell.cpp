#include "platform/x11_app_bar_shell.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vantrel {
namespace {

// Logical (device-independent) coordinates to the X server's pixels.
int Native(int logical, qreal ratio) { return static_cast<int>(std::lround(logical * ratio)); }

// Sends a request whose failure (a window already gone) is nobody's concern, and drops the error
// instead of letting it reach the application's error log.
void Discard(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    std::free(xcb_request_check(connection, cookie));
}

}  // namespace

std::unique_ptr<X11AppBarShell> X11AppBarShell::Open() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return nullptr;
    return std::make_unique<X11AppBarShell>(connection, screen->root);
}

X11AppBarShell::X11AppBarShell(xcb_connection_t* connection, xcb_window_t root) : connection(connection), root(root) {
    // Every name is asked for before the first answer is read: one wait for the server, not one a
    // name (the start-up waits for these).
    const std::array<std::pair<xcb_atom_t*, const char*>, 7> names{{{&strutPartial, "_NET_WM_STRUT_PARTIAL"},
                                                                    {&strut, "_NET_WM_STRUT"},
                                                                    {&windowType, "_NET_WM_WINDOW_TYPE"},
                                                                    {&windowTypeDock, "_NET_WM_WINDOW_TYPE_DOCK"},
                                                                    {&activeWindow, "_NET_ACTIVE_WINDOW"},
                                                                    {&restackWindow, "_NET_RESTACK_WINDOW"},
                                                                    {&autoHideBars, kAutoHideProperty}}};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i].second)), names[i].second);
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        *names[i].first = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
}

X11AppBarShell::~X11AppBarShell() {
    // Bars still registered at the end give back what they set, so nothing stays reserved.
    for (const Entry& entry : bars) Release(entry);
    xcb_flush(connection);
}

X11AppBarShell::Entry* X11AppBarShell::Find(const QWidget& bar) {
    const auto it = std::find_if(bars.begin(), bars.end(), [&](const Entry& e) { return e.bar == &bar; });
    return it == bars.end() ? nullptr : &*it;
}

QRect X11AppBarShell::ScreenRect() const {
    if (!screen.isEmpty()) return screen;
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

bool X11AppBarShell::New(QWidget& bar) {
    if (Find(bar)) return false;
    const auto window = static_cast<xcb_window_t>(bar.winId());  // creates the native window
    // A dock: no frame, no task bar entry, kept above normal windows. Set before the window is
    // first shown, as window managers read the type when it is mapped.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, windowType, XCB_ATOM_ATOM, 32, 1, &windowTypeDock);
    xcb_flush(connection);
    bars.push_back(Entry{&bar, window, ABE_TOP, {}});
    return true;
}

bool X11AppBarShell::Remove(QWidget& bar) {
    const auto it = std::find_if(bars.begin(), bars.end(), [&](const Entry& e) { return e.bar == &bar; });
    if (it == bars.end()) return false;
    Release(*it);
    bars.erase(it);
    xcb_flush(connection);
    return true;
}

void X11AppBarShell::Release(const Entry& entry) {
    ClearStrut(entry);
    auto owners = ReadAutoHideBars();
    bool changed = false;
    for (xcb_window_t& owner : owners)
        if (owner == entry.window) {
            owner = XCB_WINDOW_NONE;
            changed = true;
        }
    if (changed) WriteAutoHideBars(owners);
}

QRect X11AppBarShell::QueryPos(QWidget&, unsigned, const QRect& proposed) {
    // Other programs' docks are the window manager's to arrange; the edge itself is free to take.
    return proposed;
}

void X11AppBarShell::SetPos(QWidget& bar, unsigned edge, const QRect& rect) {
    Entry* entry = Find(bar);
    if (!entry || edge >= kEdgeCount) return;
    entry->edge = edge;
    entry->rect = rect;
    // A bar that never took an edge's auto-hide place has no entry to look up (a docked bar's
    // moves and sizes at start-up would each wait for the server otherwise).
    if (entry->autoHide && ReadAutoHideBars()[edge] == entry->window)
        ClearStrut(*entry);
    else
        WriteStrut(*entry);
    xcb_flush(connection);
}

void X11AppBarShell::WriteStrut(const Entry& entry) {
    const QRect r = entry.rect;
    if (r.isEmpty()) {
        ClearStrut(entry);
        return;
    }
    const qreal ratio = entry.bar->devicePixelRatioF();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int rootWidth = screen ? screen->width_in_pixels : 0;
    const int rootHeight = screen ? screen->height_in_pixels : 0;
    const int left = Native(r.x(), ratio);
    const int top = Native(r.y(), ratio);
    const int right = Native(r.x() + r.width(), ratio);    // exclusive
    const int bottom = Native(r.y() + r.height(), ratio);  // exclusive
    // left, right, top, bottom, then the start and end (inclusive) of each along its edge.
    uint32_t values[12] = {};
    switch (entry.edge) {
        case ABE_LEFT:
            values[0] = static_cast<uint32_t>(std::max(0, right));
            values[4] = static_cast<uint32_t>(std::max(0, top));
            values[5] = static_cast<uint32_t>(std::max(0, bottom - 1));
            break;
        case ABE_TOP:
            values[2] = static_cast<uint32_t>(std::max(0, bottom));
            values[8] = static_cast<uint32_t>(std::max(0, left));
            values[9] = static_cast<uint32_t>(std::max(0, right - 1));
            break;
        case ABE_RIGHT:
            values[1] = static_cast<uint32_t>(std::max(0, rootWidth - left));
            values[6] = static_cast<uint32_t>(std::max(0, top));
            values[7] = static_cast<uint32_t>(std::max(0, bottom - 1));
            break;
        default:
            values[3] = static_cast<uint32_t>(std::max(0, rootHeight - top));
            values[10] = static_cast<uint32_t>(std::max(0, left));
            values[11] = static_cast<uint32_t>(std::max(0, right - 1));
            break;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, entry.window, strutPartial, XCB_ATOM_CARDINAL, 32, 12,
                        values);
    // The older form, for window managers that only read it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, entry.window, strut, XCB_ATOM_CARDINAL, 32, 4, values);
}

void X11AppBarShell::ClearStrut(const Entry& entry) {
    Discard(connection, xcb_delete_property_checked(connection, entry.window, strutPartial));
    Discard(connection, xcb_delete_property_checked(connection, entry.window, strut));
}

std::array<xcb_window_t, X11AppBarShell::kEdgeCount> X11AppBarShell::ReadAutoHideBars() {
    std::array<xcb_window_t, kEdgeCount> owners{};
    const auto cookie = xcb_get_property(connection, 0, root, autoHideBars, XCB_ATOM_WINDOW, 0, kEdgeCount);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW) {
        const int count = std::min<int>(xcb_get_property_value_length(reply) / 4, kEdgeCount);
        const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::copy_n(values, count, owners.begin());
    }
    std::free(reply);
    return owners;
}

void X11AppBarShell::WriteAutoHideBars(const std::array<xcb_window_t, kEdgeCount>& owners) {
    if (std::all_of(owners.begin(), owners.end(), [](xcb_window_t w) { return w == XCB_WINDOW_NONE; })) {
        xcb_delete_property(connection, root, autoHideBars);  // nothing of ours stays behind
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, autoHideBars, XCB_ATOM_WINDOW, 32, kEdgeCount,
                        owners.data());
}

bool X11AppBarShell::IsAlive(xcb_window_t window) {
    const auto cookie = xcb_get_window_attributes(connection, window);
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(connection, cookie, &error);
    const bool alive = reply != nullptr;
    std::free(reply);
    std::free(error);
    return alive;
}

AppBarShell::WindowOwner X11AppBarShell::GetAutoHideBar(const QWidget& bar, unsigned edge) {
    if (edge >= kEdgeCount) return WindowOwner::None;
    const xcb_window_t owner = ReadAutoHideBars()[edge];
    if (owner == XCB_WINDOW_NONE) return WindowOwner::None;
    if (const Entry* entry = Find(bar); entry && entry->window == owner) return WindowOwner::ThisBar;
    // A program that died without cleaning up leaves a window that no longer exists.
    return IsAlive(owner) ? WindowOwner::Other : WindowOwner::None;
}

bool X11AppBarShell::SetAutoHideBar(QWidget& bar, unsigned edge, bool on) {
    Entry* entry = Find(bar);
    if (!entry || edge >= kEdgeCount) return false;
    auto owners = ReadAutoHideBars();
    xcb_window_t& owner = owners[edge];
    if (on) {
        if (owner != XCB_WINDOW_NONE && owner != entry->window && IsAlive(owner)) return false;
        owner = entry->window;
    } else {
        if (owner != entry->window) return false;
        owner = XCB_WINDOW_NONE;
    }
    WriteAutoHideBars(owners);
    entry->autoHide = std::find(owners.begin(), owners.end(), entry->window) != owners.end();
    xcb_flush(connection);
    return true;
}

AppBarShell::WindowOwner X11AppBarShell::GetForegroundWindow(const QWidget& bar) {
    const auto cookie = xcb_get_property(connection, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool known = reply && reply->type != XCB_ATOM_NONE;
    xcb_window_t active = XCB_WINDOW_NONE;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    if (!known) {
        // No window manager tells the active window: only the program's own windows are known.
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!focus) return WindowOwner::None;
        return focus == bar.windowHandle() ? WindowOwner::ThisBar : WindowOwner::Other;
    }
    if (active == XCB_WINDOW_NONE) return WindowOwner::None;
    const Entry* entry = Find(bar);
    return entry && entry->window == active ? WindowOwner::ThisBar : WindowOwner::Other;
}

void X11AppBarShell::Raise(QWidget& bar) {
    const Entry* entry = Find(bar);
    if (!entry) return;
    // The bar is its owner's transient, and window managers keep a transient above its owner, in
    // the owner's layer (a full-screen owner's layer is above the docks'). Some drop the link while
    // the owner is unmapped and read it only when the property changes, so it is written anew.
    const QWindow* owner = bar.windowHandle() ? bar.windowHandle()->transientParent() : nullptr;
    if (owner) {
        const auto ownerWindow = static_cast<xcb_window_t>(owner->winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, entry->window, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    }
    // Then the bar asks to be on top of the stack, as a pager would (source 2), so that window
    // managers that ignore a client's own raise request also do it.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = entry->window;
    message.type = restackWindow;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_WINDOW_NONE;
    message.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    bar.raise();
    xcb_flush(connection);
}

void X11AppBarShell::Focus(QWidget& bar) {
    const Entry* entry = Find(bar);
    if (!entry || !bar.isVisible()) return;
    // Window managers do not hand docks the keyboard on request, so the bar takes it itself.
    Discard(connection,
            xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, entry->window, XCB_CURRENT_TIME));
}

}  // namespace vantrel
