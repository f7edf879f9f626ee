/*
 * Keeps the session from going idle by trying the screen saver service, then the portal, then
 * plain resets. Inhibit sends the first request through Ask; OnAnswer records the cookie or
 * request path that Drop needs to undo it, or moves on to the next way. The wanted flag holds what
 * the caller asked for last, while pending and active hold what the session has been asked and has
 * granted. Because answers arrive later, a Release during a request is settled in OnAnswer.
 */
#include "platform/session_idle_inhibitor.h"

#include "platform/session_bus.h"

#include <QtGui/qguiapplication_platform.h>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QVariantMap>

#include <xcb/xcb.h>

namespace vantrel {

namespace {

const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString PortalRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString ApplicationName = QStringLiteral("Vantrel");

// The portal's flag for "the session must not go idle".
constexpr uint PortalIdleFlag = 8;
// A desktop that does not answer within this time (milliseconds) counts as absent.
constexpr int AnswerTimeoutMs = 5000;

}  // namespace

void ResetX11ScreenSaver() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_force_screen_saver(x11->connection(), XCB_SCREEN_SAVER_RESET);
    // xcb only queues the request; without the flush it could sit in the buffer.
    xcb_flush(x11->connection());
}

SessionIdleInhibitor::SessionIdleInhibitor() : SessionIdleInhibitor(SessionBus(), ResetX11ScreenSaver) {}

SessionIdleInhibitor::SessionIdleInhibitor(const QDBusConnection& bus, ScreenSaverReset reset)
    : bus(bus), reset(std::move(reset)) {}

SessionIdleInhibitor::~SessionIdleInhibitor() {
    // Cleared first, so that a refusal handled below does not send a request for the next method.
    wanted = false;
    if (pending) {
        // The answer may still bring an inhibition that must not outlive us.
        QDBusPendingCallWatcher* watcher = std::exchange(pending, nullptr);
        // This can block until the answer or the timeout, up to 5 seconds. As pending is already
        // null, the finished handler ignores this watcher and the answer is handled once, below.
        watcher->waitForFinished();
        OnAnswer(pendingMethod, watcher->reply());
    }
    Drop();
}

void SessionIdleInhibitor::Inhibit(const QString& why) {
    if (wanted) return;
    wanted = true;
    reason = why;
    // A request in flight (from before a quick Release) decides when its answer comes.
    if (pending || active != Method::None) return;
    if (bus.isConnected()) {
        Ask(Method::ScreenSaver);
    } else {
        active = Method::ResetOnSlide;
    }
}

void SessionIdleInhibitor::Release() {
    if (!wanted) return;
    wanted = false;
    // While a request is in flight there is no cookie or path to give back yet; OnAnswer drops the
    // inhibition when it comes.
    if (!pending) Drop();
}

void SessionIdleInhibitor::Poke() {
    if (wanted && active == Method::ResetOnSlide && reset) reset();
}

void SessionIdleInhibitor::Ask(Method method) {
    QDBusMessage call;
    if (method == Method::ScreenSaver) {
        call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath, ScreenSaverService,
                                              QStringLiteral("Inhibit"));
        call << ApplicationName << reason;
    } else {
        call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInhibit, QStringLiteral("Inhibit"));
        call << QString() << PortalIdleFlag << QVariantMap{{QStringLiteral("reason"), reason}};
    }
    // Kept because the handler needs to know which method the reply belongs to.
    pendingMethod = method;
    pending = new QDBusPendingCallWatcher(bus.asyncCall(call, AnswerTimeoutMs), &calls);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &calls, [this](QDBusPendingCallWatcher* watcher) {
        if (watcher != pending) return;
        // Cleared before OnAnswer, which may call Ask and store a new watcher here.
        pending = nullptr;
        // The watcher is still emitting its signal, so it must not be deleted directly.
        watcher->deleteLater();
        OnAnswer(pendingMethod, watcher->reply());
    });
}

void SessionIdleInhibitor::OnAnswer(Method method, const QDBusMessage& reply) {
    const bool answered = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1;
    // The signature is checked before the value is used: "u" is an unsigned 32-bit cookie, "o" an
    // object path. Any other reply counts as a refusal.
    if (answered && method == Method::ScreenSaver && reply.signature() == QLatin1String("u")) {
        cookie = reply.arguments().constFirst().toUInt();
        active = method;
    } else if (answered && method == Method::Portal && reply.signature() == QLatin1String("o")) {
        request = reply.arguments().constFirst().value<QDBusObjectPath>();
        active = method;
    } else {
        // This way is not offered: try the next one, unless the show has stopped meanwhile.
        if (!wanted) return;
        if (method == Method::ScreenSaver) {
            Ask(Method::Portal);
        } else {
            active = Method::ResetOnSlide;
        }
        return;
    }
    // Released while the request was in flight: the inhibition just granted is given back at once.
    if (!wanted) Drop();
}

void SessionIdleInhibitor::Drop() {
    if (active == Method::ScreenSaver) {
        QDBusMessage call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath, ScreenSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << cookie;
        // Sent without waiting for a reply, so stopping does not block here.
        bus.send(call);
    } else if (active == Method::Portal) {
        bus.send(QDBusMessage::createMethodCall(PortalService, request.path(), PortalRequest, QStringLiteral("Close")));
    }
    // ResetOnSlide has nothing to undo in the session. With None set, a second Drop sends nothing.
    active = Method::None;
}

}  // namespace vantrel
