// A hand-off from another user never reaches the running window: the socket's permissions keep
// the user out, and where they do not, the peer's user id does.
#include "platform/local_instance_channel.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {
namespace {

constexpr uid_t Nobody = 65534;
// How long the sending child waits for the receiver to close the connection before it closes it
// itself, as a launcher does after its message.
constexpr int ReceiverCloseWaitMs = 1500;

// What the sending child saw; its exit code.
enum PeerOutcome : int {
    ConnectRefused = 10,    // connect failed with EACCES: the file permissions refuse
    ClosedByReceiver = 11,  // connected and sent, then the receiver closed the connection
    SentAndClosed = 12,     // connected and sent; the receiver kept the connection open
    ChildFailed = 13,       // anything else (privileges not dropped, another connect error, ...)
};

// Forks a child that becomes `uid` (its group too), connects to the socket at `socketPath`, sends
// `message` and waits for the receiver's answer. Pumps events here meanwhile, so the receiver in
// this process can act. The child's outcome.
int SendAs(uid_t uid, const QString& socketPath, const QByteArray& message) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    if (encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return -1;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));

    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Only system calls from here: the parent has threads.
        if (uid != getuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(ChildFailed);
        if (getuid() != uid || geteuid() != uid) _exit(ChildFailed);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) _exit(ChildFailed);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(errno == EACCES ? ConnectRefused : ChildFailed);
        // A receiver that has already closed makes this fail; what follows tells which.
        (void)send(fd, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL);
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, ReceiverCloseWaitMs);
        if (ready == 0) _exit(close(fd) == 0 ? SentAndClosed : ChildFailed);
        char byte;
        const ssize_t read = recv(fd, &byte, 1, 0);
        _exit(read == 0 || (read < 0 && errno == ECONNRESET) ? ClosedByReceiver : ChildFailed);
    }
    int status = 0;
    const bool ended = test::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mode_t ModeOf(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// The longest socket path the test's runtime folder may lead to (sun_path holds 108 bytes with its
// terminator; the channel's name follows the folder).
constexpr qsizetype MaxFolderPath = 64;

// Whether every user may pass through each folder of `path` down to it.
bool OthersCanPass(const QString& path) {
    QString folder = QDir(path).absolutePath();
    for (;;) {
        if (!(ModeOf(folder) & S_IXOTH)) return false;
        if (folder == QLatin1String("/")) return true;
        folder = QFileInfo(folder).path();
    }
}

// A folder to hold the runtime folder that another user can reach and whose socket paths fit,
// wherever the temporary folder lies (it may be private to its user, or deep): the temporary
// folder when it will do, else the system's shared ones. Empty when none will.
QString ReachableBase() {
    for (const QString& base :
         {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/dev/shm"), QStringLiteral("/var/tmp")}) {
        if (QDir(base).absolutePath().size() <= MaxFolderPath - 20 && OthersCanPass(base)) return base;
    }
    return QString();
}

// The channel listens in a runtime folder of its own; the process's own comes back after.
class ForeignPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to connect from the user nobody";
        const QString base = ReachableBase();
        if (base.isEmpty()) GTEST_SKIP() << "no folder that the user nobody can reach";
        runtime = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vantrel-peer-XXXXXX"));
        ASSERT_TRUE(runtime->isValid());
        ASSERT_LE(runtime->path().size(), MaxFolderPath);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        changedRuntime = true;
    }
    void TearDown() override {
        if (!changedRuntime) return;
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    std::unique_ptr<QTemporaryDir> runtime;
    QByteArray savedRuntime;
    bool hadRuntime = false;
    bool changedRuntime = false;
};

TEST_F(ForeignPeer, HandOffFromAnotherUserIsRefused) {
    const QByteArray message = LocalInstanceChannel::EncodeHandOff(QStringLiteral("/tmp/foreign.vtl"));
    const struct {
        const char* what;
        uid_t sender;
        mode_t folderMode;  // 0: as created
        mode_t socketMode;  // 0: as created
        int outcome;
        bool delivered;
    } cases[] = {
        {"nobody, socket and folder as created", Nobody, 0, 0, ConnectRefused, false},
        {"nobody, folder open, socket as created", Nobody, 0755, 0, ConnectRefused, false},
        {"nobody, socket and folder open: the user id check refuses", Nobody, 0755, 0777, ClosedByReceiver, false},
        {"the same child as root, the owner", 0, 0755, 0777, SentAndClosed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalInstanceChannel receiver(QStringLiteral("foreign-peer-test.instance"));
        QStringList received;
        ASSERT_TRUE(receiver.Listen([&](const QString& path) { received << path; }));
        const QString socket = receiver.socketPath();
        ASSERT_EQ(socket, runtime->filePath(QStringLiteral("foreign-peer-test.instance")));
        // As created, only the owner may enter the folder and use the socket.
        EXPECT_TRUE(S_ISSOCK(ModeOf(socket)));
        EXPECT_EQ(ModeOf(socket) & 077, 0u) << std::oct << ModeOf(socket);
        EXPECT_EQ(ModeOf(runtime->path()) & 077, 0u) << std::oct << ModeOf(runtime->path());

        if (c.folderMode) {
            ASSERT_EQ(chmod(QFile::encodeName(runtime->path()).constData(), c.folderMode), 0);
        }
        if (c.socketMode) {
            ASSERT_EQ(chmod(QFile::encodeName(socket).constData(), c.socketMode), 0);
        }
        EXPECT_EQ(SendAs(c.sender, socket, message), c.outcome);
        if (c.delivered) {
            EXPECT_TRUE(test::WaitUntil([&] { return received.size() == 1; }));
        } else {
            test::WaitUntil([] { return false; }, 300);  // time for a late delivery to show
        }
        EXPECT_EQ(received.join(u'|').toStdString(), c.delivered ? "/tmp/foreign.vtl" : "");
        receiver.Close();
        ASSERT_EQ(chmod(QFile::encodeName(runtime->path()).constData(), 0700), 0);
    }
}

// Environment variables set for one test and put back after it.
class ScopedEnvironment {
public:
    void Set(const char* name, const QByteArray& value) {
        Remember(name);
        qputenv(name, value);
    }
    void Unset(const char* name) {
        Remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void Remember(const char* name) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

// Without a usable runtime folder the socket goes into a private folder of this user, never into
// the shared temp folder; a private folder taken by another user leaves the channel shut.
TEST(PrivateSocketFolder, NeverSharedAndOwnedByThisUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make folders of the user nobody";
    QTemporaryDir shared;  // stands for /tmp: open to all, sticky
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ScopedEnvironment environment;
    environment.Unset("XDG_RUNTIME_DIR");
    environment.Set("TMPDIR", QFile::encodeName(shared.path()));
    // Another user took the folder Qt falls back to, so Qt gives no runtime folder.
    const QString taken = shared.filePath(QStringLiteral("runtime-%1").arg(QString::fromLocal8Bit(qgetenv("USER"))));
    const QString takenRoot = shared.filePath(QStringLiteral("runtime-root"));
    for (const QString& folder : {taken, takenRoot}) {
        QDir().mkpath(folder);
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), Nobody, Nobody), 0);
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    const QString own = shared.filePath(QStringLiteral("vantrel-%1").arg(getuid()));
    {
        LocalInstanceChannel channel(QStringLiteral("private-folder-test.instance"));
        ASSERT_EQ(channel.socketPath(), own + QStringLiteral("/private-folder-test.instance"));
        ASSERT_TRUE(channel.Listen([](const QString&) {}));
        struct stat folder {};
        ASSERT_EQ(lstat(QFile::encodeName(own).constData(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_uid, getuid());
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << std::oct << folder.st_mode;
    }
    // The private folder's name taken by someone else, or opened to others: no channel at all.
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
    } refused[] = {{"owned by nobody", Nobody, 0700}, {"open to others", 0, 0777}};
    for (const auto& c : refused) {
        ASSERT_EQ(chown(QFile::encodeName(own).constData(), c.owner, c.owner), 0) << c.what;
        ASSERT_EQ(chmod(QFile::encodeName(own).constData(), c.mode), 0) << c.what;
        LocalInstanceChannel channel(QStringLiteral("private-folder-test.instance"));
        EXPECT_TRUE(channel.socketPath().isEmpty()) << c.what << ": " << channel.socketPath().toStdString();
        EXPECT_FALSE(channel.Listen([](const QString&) {})) << c.what;
        EXPECT_FALSE(channel.IsRunning()) << c.what;
    }
}

// A launch sends nothing to a listener of another user: it finds no instance and hands nothing over.
TEST_F(ForeignPeer, LaunchSendsNothingToAListenerOfAnotherUser) {
    const QString socketPath = runtime->filePath(QStringLiteral("foreign-listener-test.instance"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Bound here as root, listening as nobody: the listener's credentials are nobody's.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(ChildFailed);
        chmod(encoded.constData(), 0777);
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(ChildFailed);
        if (listen(fd, 8) != 0) _exit(ChildFailed);
        (void)write(ready[1], "r", 1);
        // Reports whether any connection brought bytes within the time.
        ssize_t received = 0;
        for (int round = 0; round < 40; ++round) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            const int peer = accept(fd, nullptr, nullptr);
            if (peer < 0) continue;
            char buffer[256];
            pollfd data{peer, POLLIN, 0};
            if (poll(&data, 1, 500) > 0) received += std::max<ssize_t>(0, recv(peer, buffer, sizeof buffer, 0));
            close(peer);
        }
        _exit(received > 0 ? SentAndClosed : ClosedByReceiver);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    LocalInstanceChannel launcher(QStringLiteral("foreign-listener-test.instance"));
    ASSERT_EQ(launcher.socketPath(), socketPath);
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_FALSE(launcher.SendHandOff(QStringLiteral("/home/user/private.vtl")));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ClosedByReceiver) << "the foreign listener received bytes";
}

}  // namespace
}  // namespace vantrel
