#pragma once

#include "platform/idle_inhibitor.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace vantrel {

// IdleInhibitor over the session: the screen saver service (org.freedesktop.ScreenSaver), else the
// desktop portal's Inhibit, else - on a bare X server - a reset of the X screen saver on each Poke.
// Requests go out asynchronously, so starting or stopping the show never waits for the desktop.
class SessionIdleInhibitor final : public IdleInhibitor {
public:
    // Restarts the screen saver's idle time; the fallback where no service inhibits.
    using ScreenSaverReset = std::function<void()>;
    enum class Method { None, ScreenSaver, Portal, ResetOnSlide };

    // The session bus, and the reset through the application's X connection.
    SessionIdleInhibitor();
    SessionIdleInhibitor(const QDBusConnection& bus, ScreenSaverReset reset);
    ~SessionIdleInhibitor() override;
    SessionIdleInhibitor(const SessionIdleInhibitor&) = delete;
    SessionIdleInhibitor& operator=(const SessionIdleInhibitor&) = delete;

    void Inhibit(const QString& reason) override;
    void Release() override;
    void Poke() override;

    // How the inhibition is held now; None while released or while the answer is still awaited.
    Method ActiveMethod() const { return active; }
    // A request to the session waits for its answer.
    bool IsPending() const { return pending != nullptr; }

private:
    void Ask(Method method);
    void OnAnswer(Method method, const QDBusMessage& reply);
    void Drop();

    QDBusConnection bus;
    ScreenSaverReset reset;
    QString reason;
    bool wanted = false;  // Inhibit was called and Release not yet
    Method active = Method::None;
    uint cookie = 0;          // from the screen saver service
    QDBusObjectPath request;  // from the portal
    Method pendingMethod = Method::None;
    QDBusPendingCallWatcher* pending = nullptr;  // owned by calls
    QObject calls;                               // parent of the watcher of the request in flight
};

// Resets the X screen saver through the application's X connection; nothing off X11.
void ResetX11ScreenSaver();

}  // namespace vantrel
