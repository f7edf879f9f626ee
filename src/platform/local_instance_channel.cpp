#include "platform/local_instance_channel.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
bool PeerIsSameUser(int descriptor) {
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
#else
    (void)descriptor;
    return false;
#endif
}

// The socket address of a path; nothing when the path does not fit.
std::optional<sockaddr_un> AddressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return address;
}

int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// What one attempt to connect found.
enum class Attempt { Connected, Nobody, Busy };

// One connect, without waiting: a full queue is a busy listener, a missing socket file or one
// nobody listens on is nobody.
Attempt TryConnect(int descriptor, const sockaddr_un& address) {
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return Attempt::Connected;
    if (errno == ENOENT || errno == ECONNREFUSED) return Attempt::Nobody;
    if (errno == EINPROGRESS) {
        pollfd wait{descriptor, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&wait, 1, LocalInstanceChannel::ConnectTimeoutMs) == 1 &&
            ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return Attempt::Connected;
        return error == ENOENT || error == ECONNREFUSED ? Attempt::Nobody : Attempt::Busy;
    }
    return Attempt::Busy;
}

// Writes all of `bytes`, waiting at most ConnectTimeoutMs each time the socket is full.
bool WriteAll(int descriptor, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::send(descriptor, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd wait{descriptor, POLLOUT, 0};
        if (::poll(&wait, 1, LocalInstanceChannel::ConnectTimeoutMs) != 1) return false;
    }
    return true;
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

int LocalInstanceChannel::ConnectToRunning() const {
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyInstanceWaitMs);
    while (true) {
        const int descriptor = NewSocket();
        if (descriptor < 0) return -1;
        const Attempt attempt = TryConnect(descriptor, *address);
        // A listener of another user is no instance of ours: nothing is sent to it.
        if (attempt == Attempt::Connected) {
            if (PeerIsSameUser(descriptor)) return descriptor;
            ::close(descriptor);
            return -1;
        }
        ::close(descriptor);
        // No socket, or nobody behind it: no instance runs. A full queue means one runs but is busy.
        if (attempt == Attempt::Nobody || std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(BusyRetryMs));
    }
}

bool LocalInstanceChannel::IsRunning() {
    const int descriptor = ConnectToRunning();
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

bool LocalInstanceChannel::SendHandOff(const QString& handOffPath) { return Send(EncodeHandOff(handOffPath)); }

bool LocalInstanceChannel::SendPaths(const QStringList& paths) { return Send(EncodePaths(paths)); }

bool LocalInstanceChannel::Send(const QByteArray& message) {
    const int descriptor = ConnectToRunning();
    if (descriptor < 0) return false;
    // Closing after the message is what ends it for the receiver.
    const bool sent = WriteAll(descriptor, message);
    ::close(descriptor);
    return sent;
}

bool LocalInstanceChannel::Listen(HandOffHandler onHandOff, PathsHandler onPaths) {
    Close();
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) return false;
    // A socket file that is there is looked at first. A running instance keeps its socket, even one
    // whose queue is full and that answers nobody for a while: taking it over would cut it off from
    // every later launch. A socket left by a killed program is removed.
    {
        const int probe = NewSocket();
        if (probe < 0) return false;
        const Attempt attempt = TryConnect(probe, *address);
        ::close(probe);
        if (attempt != Attempt::Nobody) return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    ::unlink(encoded.constData());
    const int descriptor = NewSocket();
    if (descriptor < 0) return false;
    // The folder is this user's alone (RuntimeFolder); the socket itself is the owner's only too.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(encoded.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, ListenBacklog) != 0) {
        ::close(descriptor);
        return false;
    }
    listener = descriptor;
    handler = std::move(onHandOff);
    pathsHandler = std::move(onPaths);
    acceptNotifier = new QSocketNotifier(listener, QSocketNotifier::Read);
    QObject::connect(acceptNotifier, &QSocketNotifier::activated, acceptNotifier, [this] { OnNewConnection(); });
    return true;
}

void LocalInstanceChannel::OnNewConnection() {
    while (listener >= 0) {
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // the queue is empty (or the listener failed: nothing more comes now)
        }
        if (!PeerIsSameUser(descriptor)) {
            ::close(descriptor);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->descriptor = descriptor;
        peer->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
        Peer* const raw = peer.get();
        QObject::connect(peer->notifier, &QSocketNotifier::activated, peer->notifier,
                         [this, raw] { OnPeerReadable(raw); });
        peers.push_back(std::move(peer));
    }
}

void LocalInstanceChannel::OnPeerReadable(Peer* peer) {
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::recv(peer->descriptor, buffer, sizeof buffer, 0);
        if (got > 0) {
            peer->message.append(buffer, got);
            if (peer->message.size() <= MaxMessageBytes) continue;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // more comes later
        }
        break;  // the sender closed (one message ends so), the connection failed, or it sent too much
    }
    // Out of the list before the handler runs: it may run events, close the channel or listen anew.
    const auto it = std::find_if(peers.begin(), peers.end(), [peer](const auto& each) { return each.get() == peer; });
    if (it == peers.end()) return;
    const std::unique_ptr<Peer> ended = std::move(*it);
    peers.erase(it);
    Drop(*ended);
    if (ended->message.size() > MaxMessageBytes) return;
    if (const auto handOff = DecodeHandOff(ended->message); handOff && handler) {
        handler(*handOff);
    } else if (const auto paths = DecodePaths(ended->message); paths && pathsHandler) {
        pathsHandler(*paths);
    }
}

void LocalInstanceChannel::Drop(Peer& peer) {
    if (peer.notifier) {
        peer.notifier->setEnabled(false);
        peer.notifier->deleteLater();
        peer.notifier = nullptr;
    }
    if (peer.descriptor >= 0) ::close(peer.descriptor);
    peer.descriptor = -1;
}

void LocalInstanceChannel::Close() {
    for (const auto& peer : peers) Drop(*peer);
    peers.clear();
    if (acceptNotifier) {
        acceptNotifier->setEnabled(false);
        acceptNotifier->deleteLater();
        acceptNotifier = nullptr;
    }
    if (listener >= 0) {
        ::close(listener);
        listener = -1;
        // Nobody listens on it any more: the next window takes its place.
        ::unlink(QFile::encodeName(path).constData());
    }
}

}  // namespace vantrel
