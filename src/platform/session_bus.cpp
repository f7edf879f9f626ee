/*
 * Connects to the session bus only after finding an address in the environment or a socket in the
 * runtime folder.
 */
#include "platform/session_bus.h"

#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

namespace vantrel {

bool SessionBusIsAnnounced(const QString& address, const QString& runtimeDir) {
    if (!address.isEmpty()) return true;
    if (runtimeDir.isEmpty()) return false;
    struct stat status {};
    const QByteArray bus = QFile::encodeName(runtimeDir + QStringLiteral("/bus"));
    // A name that exists but is no socket, such as a plain file, does not count as a bus.
    return ::stat(bus.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

QDBusConnection SessionBus() {
    if (SessionBusIsAnnounced(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                              qEnvironmentVariable("XDG_RUNTIME_DIR")))
        return QDBusConnection::sessionBus();
    // A name no connection was made under: an unconnected connection.
    return QDBusConnection(QStringLiteral("vantrel-no-session-bus"));
}

}  // namespace vantrel
