#include "platform/local_instance_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <QFile>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

constexpr char Magic[] = "VANTREL-HANDOFF 1\n";
// Pictures and folders. A window that knows only the message above ignores this one.
constexpr char PathsMagic[] = "VANTREL-HANDOFF 2\n";

// A folder only this user can enter: a real folder (not a link), owned by this user, with no
// rights for group or others.
bool IsPrivateFolder(const QString& folder) {
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The user's runtime folder; without one, a folder of our own (mode 0700) in the temp folder. Never
// a shared folder: another user listening there first would receive the hand-offs. Empty when
// no private folder is to be had.
QString RuntimeFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/vantrel-%1").arg(::getuid());
    // Made 0700 here, or made earlier; taken only when it is ours and private either way.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) return QString();
    return IsPrivateFolder(own) ? own : QString();
}

// The peer of a local socket is the same user as this process.
bool PeerIsSameUser(qintptr descriptor) {
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
#else
    Q_UNUSED(descriptor);
    return false;
#endif
}

// The socket file is missing, or no server listens on it. A full queue or a time-out is neither.
bool NobodyListens(QLocalSocket::LocalSocketError error) {
    return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
}

}  // namespace

LocalInstanceChannel::LocalInstanceChannel(const QString& name) {
    const QString folder = RuntimeFolder();
    if (!folder.isEmpty()) path = folder + QLatin1Char('/') + name;
}

LocalInstanceChannel::~LocalInstanceChannel() { Close(); }

QByteArray LocalInstanceChannel::EncodeHandOff(const QString& handOffPath) {
    return QByteArray(Magic) + handOffPath.toUtf8();
}

std::optional<QString> LocalInstanceChannel::DecodeHandOff(const QByteArray& message) {
    if (message.size() > MaxMessageBytes || !message.startsWith(Magic)) return std::nullopt;
    const QByteArrayView payload = QByteArrayView(message).sliced(static_cast<qsizetype>(sizeof Magic - 1));
    // Only "" or an absolute path is a hand-off: a launcher always sends the absolute path. Anything
    // else (broken UTF-8, control characters, a relative name) did not come from one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder.decode(payload);
    if (decoder.hasError()) return std::nullopt;
    if (!path.isEmpty() && !path.startsWith(u'/')) return std::nullopt;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control) return std::nullopt;
    return path;
}

QByteArray LocalInstanceChannel::EncodePaths(const QStringList& paths) {
    QByteArray message(PathsMagic);
    for (const QString& each : paths) message += QFile::encodeName(each) + '\0';
    return message;
}

std::optional<QStringList> LocalInstanceChannel::DecodePaths(const QByteArray& message) {
    if (message.size() > MaxMessageBytes || !message.startsWith(PathsMagic) || !message.endsWith('\0'))
        return std::nullopt;
    const QByteArrayView payload = QByteArrayView(message).sliced(static_cast<qsizetype>(sizeof PathsMagic - 1));
    QStringList paths;
    qsizetype start = 0;
    for (qsizetype end = payload.indexOf('\0'); end >= 0; end = payload.indexOf('\0', start)) {
        const QByteArrayView bytes = payload.sliced(start, end - start);
        // A launcher sends absolute paths only, at least one.
        if (!bytes.startsWith('/')) return std::nullopt;
        paths << QFile::decodeName(bytes.toByteArray());
        start = end + 1;
    }
    if (paths.isEmpty()) return std::nullopt;
    return paths;
}

bool LocalInstanceChannel::ConnectToRunning(QLocalSocket& socket) const {
    if (path.isEmpty()) return false;
    QDeadlineTimer deadline(BusyInstanceWaitMs);
    while (true) {
        socket.connectToServer(path);
        // A listener of another user is no instance of ours: nothing is sent to it.
        if (socket.waitForConnected(ConnectTimeoutMs)) {
            if (PeerIsSameUser(socket.socketDescriptor())) return true;
            socket.abort();
            return false;
        }
        // No socket, or nobody behind it: no instance runs. Anything else (a full queue, a time-out)
        // means one runs but is busy.
        if (NobodyListens(socket.error())) return false;
        socket.abort();
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
}

bool LocalInstanceChannel::IsRunning() {
    QLocalSocket socket;
    return ConnectToRunning(socket);
}

bool LocalInstanceChannel::SendHandOff(const QString& handOffPath) { return Send(EncodeHandOff(handOffPath)); }

bool LocalInstanceChannel::SendPaths(const QStringList& paths) { return Send(EncodePaths(paths)); }

bool LocalInstanceChannel::Send(const QByteArray& message) {
    QLocalSocket socket;
    if (!ConnectToRunning(socket)) return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(ConnectTimeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(ConnectTimeoutMs);
    return true;
}

bool LocalInstanceChannel::Listen(HandOffHandler onHandOff, PathsHandler onPaths) {
    Close();
    if (path.isEmpty()) return false;
    handler = std::move(onHandOff);
    pathsHandler = std::move(onPaths);
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(MaxPendingConnections);
    server->setListenBacklogSize(ListenBacklog);
    // Qt's listen replaces a socket file that is there, so look first. A running instance keeps its
    // socket, even one whose queue is full and that answers nobody for a while: taking it over would
    // cut it off from every later launch. A socket left by a killed program is removed.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(ConnectTimeoutMs) || !NobodyListens(probe.error())) return false;
    }
    QLocalServer::removeServer(path);
    if (!server->listen(path)) return false;
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { OnNewConnection(); });
    return true;
}

void LocalInstanceChannel::OnNewConnection() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guard(socket);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > MaxMessageBytes) socket->abort();
        });
        // The sender closes after one message: that ends it.
        QObject::connect(socket, &QLocalSocket::disconnected, server.get(), [this, guard, buffer] {
            if (guard) *buffer += guard->readAll();
            if (const auto handOff = DecodeHandOff(*buffer); handOff && handler) {
                handler(*handOff);
            } else if (const auto paths = DecodePaths(*buffer); paths && pathsHandler) {
                pathsHandler(*paths);
            }
        });
    }
}

void LocalInstanceChannel::Close() {
    if (server) {
        server->close();
        server.reset();
    }
}

}  // namespace vantrel
