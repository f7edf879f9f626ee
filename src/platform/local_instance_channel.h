#pragma once

#include "platform/instance_channel.h"

#include <QByteArray>

#include <list>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace vantrel {

// InstanceChannel over a local (AF_UNIX) socket in the user's runtime folder, on the system's own
// socket calls (the program's start loads no network library for it). The socket is owner-only
// and every connecting peer's user id is checked, so only the same user can hand a show over; a
// launch checks the listener's user id the same way before it sends anything.
// One hand-off is one message of at most MaxMessageBytes: a magic line, then the path in UTF-8;
// pictures and folders have a magic line of their own, then each path's bytes ended by a NUL.
class LocalInstanceChannel final : public InstanceChannel {
public:
    // A whole command line fits (the system limits it to a few MiB).
    static constexpr int MaxMessageBytes = 4 * 1024 * 1024;
    static constexpr int ConnectTimeoutMs = 1000;
    // A busy instance (many launches at once) may take this long to accept; until then a launch
    // keeps trying rather than starting a second window.
    static constexpr int BusyInstanceWaitMs = 15000;
    // Connections the kernel queues before the window accepts them: each launch makes two, and a
    // full queue makes launches wait.
    static constexpr int ListenBacklog = 1024;
    // A busy instance's queue is tried again this often.
    static constexpr int BusyRetryMs = 50;

    // name: the socket's file name; placed in the user's runtime folder, else in a private folder
    // (0700, this user's) made in the temp folder. Without either the channel stays shut: no
    // instance is found and none listens.
    explicit LocalInstanceChannel(const QString& name = QStringLiteral("Vantrel.instance"));
    ~LocalInstanceChannel() override;

    bool IsRunning() override;
    bool SendHandOff(const QString& path) override;
    bool SendPaths(const QStringList& paths) override;
    bool Listen(HandOffHandler handler, PathsHandler paths = {}) override;
    void Close() override;

    QString socketPath() const { return path; }

    static QByteArray EncodeHandOff(const QString& path);
    // The path of a complete message; nothing for a malformed one.
    static std::optional<QString> DecodeHandOff(const QByteArray& message);
    static QByteArray EncodePaths(const QStringList& paths);
    // The paths of a complete message of pictures and folders; nothing for any other message.
    static std::optional<QStringList> DecodePaths(const QByteArray& message);

private:
    // One accepted connection, read until the sender closes it.
    struct Peer {
        int descriptor = -1;
        QByteArray message;
        QSocketNotifier* notifier = nullptr;  // deleted later: it may be the one signalling
    };

    void OnNewConnection();
    void OnPeerReadable(Peer* peer);
    // Ends a connection: its notifier stops and its socket closes.
    static void Drop(Peer& peer);
    // A socket connected to a running instance, waiting while one is there but busy; -1 for none.
    int ConnectToRunning() const;
    // Delivers one message to the running instance.
    bool Send(const QByteArray& message);

    QString path;
    int listener = -1;
    QSocketNotifier* acceptNotifier = nullptr;
    std::list<std::unique_ptr<Peer>> peers;
    HandOffHandler handler;
    PathsHandler pathsHandler;
};

}  // namespace vantrel
