// A hand-off from another user never reaches the running window: the socket's permissions keep
// the user out, and where they do not, the peer's user id does.
#include "platform/local_instance_channel.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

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

}  // namespace
}  // namespace vantrel
