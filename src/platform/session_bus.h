#pragma once

#include <QDBusConnection>
#include <QString>

namespace vantrel {

// Whether the session says where its bus is: DBUS_SESSION_BUS_ADDRESS (`address`), or a socket
// named "bus" in the user's runtime folder (`runtimeDir`), where a user-session bus listens.
bool SessionBusIsAnnounced(const QString& address, const QString& runtimeDir);

// The session bus when the session announces one, else a connection that is not connected.
// Without an announced bus the D-Bus library would start one itself, forking a child process from
// this multi-threaded program; a child forked while another thread holds the allocator's lock
// hangs, and with it the connection's caller (the start-up).
QDBusConnection SessionBus();

}  // namespace vantrel
