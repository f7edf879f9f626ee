/*
 * Tests the platform helpers mostly against real operating-system objects: Unix sockets, a
 * settings file and the machine's own memory figures. The settings and channel tests point an XDG
 * variable at a fresh temporary folder before they construct the object under test, and that order
 * keeps them out of the user's own folders. Screen choice and dialog units are plain calculations,
 * checked against fixed numbers. InodeOf and LeaveDeadSocket serve the takeover test: one tells
 * whether a socket file was replaced, the other stages a leftover.
 */
#include "platform/dialog_units.h"
#include "platform/local_instance_channel.h"
#include "platform/memory_status.h"
#include "platform/session_bus.h"
#include "platform/settings_profile_store.h"
#include "platform/show_screen.h"

#include "support/fixtures.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace vantrel {
namespace {

// The session bus is used only where the session announces it; elsewhere the D-Bus library would
// fork a child to start one.
TEST(SessionBus, UsedOnlyWhereTheSessionAnnouncesIt) {
    QTemporaryDir withSocket, withFile, empty;
    const QByteArray socketPath = QFile::encodeName(withSocket.filePath("bus"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, so a long temporary folder name has to stop the test here, before
    // the copy. The strict comparison also leaves room for the closing zero that the cleared
    // struct supplies.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Binding creates the socket file. Nothing ever listens on it, so the expected "announced"
    // rests on the file being a socket, not on an answer from it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_TRUE(test::WriteBytes(withFile.filePath("bus"), "not a socket"));
    // An address counts by itself, with no runtime folder. Without one, the folder must hold a
    // "bus" that is a socket: a plain file of that name is not enough.
    const struct {
        const char* address;
        QString runtimeDir;
        bool announced;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", QString(), true},
        {"", withSocket.path(), true},
        {"", withFile.path(), false},
        {"", empty.path(), false},
        {"", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.runtimeDir.toStdString());
        EXPECT_EQ(SessionBusIsAnnounced(QString::fromLatin1(c.address), c.runtimeDir), c.announced);
    }
    ::close(listener);
}

// Two screens side by side, the second the primary one; then one screen; then none.
TEST(ShowScreen, TheSettingsScreenElseThePointersElseThePrimary) {
    // The first screen covers x 0 to 1279 and y 0 to 799, the second x 1280 to 2303 but only y 0
    // to 767. That is why (2000, 790) lies on neither.
    const QList<QRect> two{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    const QList<QRect> one{QRect(0, 0, 1280, 800)};
    struct Case {
        QPoint pointer;
        // Counts from 1, with 0 for "follow the pointer"; `expected` is an index from 0, so
        // setting 2 means index 1.
        int setting;
        const QList<QRect>* screens;
        int expected;
    };
    const Case cases[] = {
        {{100, 100}, 0, &two, 0},   // where the pointer is
        {{1300, 10}, 0, &two, 1},   //
        {{1279, 799}, 0, &two, 0},  // the last pixel of the first screen
        {{2000, 790}, 0, &two, 1},  // below the shorter screen: on none, so the primary
        {{-5, -5}, 0, &two, 1},     //
        {{100, 100}, 2, &two, 1},   // the setting wins over the pointer
        {{1300, 10}, 1, &two, 0},   //
        {{1300, 10}, 3, &two, 1},   // a screen that is not there: as 0
        {{1300, 10}, -1, &two, 1},  //
        {{1300, 10}, 2, &one, 0},   // the second screen unplugged
        {{100, 100}, 1, &one, 0},   //
    };
    // The primary is index 1 in every row, even where only one screen exists. In the unplugged row
    // the setting 2, the pointer at x 1300 and the primary all miss the single screen, which
    // leaves index 0.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseShowScreen(c.pointer, c.setting, *c.screens, 1), c.expected)
            << c.pointer.x() << "," << c.pointer.y() << " setting " << c.setting;
    EXPECT_EQ(ChooseShowScreen({5000, 5000}, 0, two, -1), 0) << "no primary known: the first";
    // With no screens there is no valid index, so -1 comes back whatever the setting and the
    // primary say.
    EXPECT_EQ(ChooseShowScreen({0, 0}, 1, {}, 0), -1);
}

TEST(SettingsProfileStore, KeepsEachKindAndGivesDefaultsForMissingOrForeignValues) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // In Qt's test mode the config location ignores XDG_CONFIG_HOME, so the mode has to be off for
    // the temporary folder to be used.
    QStandardPaths::setTestModeEnabled(false);
    {
        // This store is destroyed at the end of the block, so the values read below must outlive
        // the object that wrote them.
        SettingsProfileStore store(QStringLiteral("vantrel-store-test"));
        EXPECT_TRUE(store.WriteProfileInt("Config", "Number", -7));
        EXPECT_TRUE(store.WriteProfileString("Config", "Text", "a,b=c"));
        // The length is given because the bytes start with a zero, at which a plain C string would
        // end.
        EXPECT_TRUE(store.WriteProfileBinary("Config", "Bytes", QByteArray("\0\x01\xff", 3)));
        EXPECT_TRUE(store.fileName().startsWith(home.path())) << store.fileName().toStdString();
    }
    SettingsProfileStore store(QStringLiteral("vantrel-store-test"));
    EXPECT_EQ(store.GetProfileInt("Config", "Number", 5), -7);
    EXPECT_EQ(store.GetProfileString("Config", "Text", "x"), "a,b=c");
    EXPECT_EQ(store.GetProfileBinary("Config", "Bytes"), QByteArray("\0\x01\xff", 3));
    EXPECT_EQ(store.GetProfileInt("Config", "Missing", 5), 5);
    // A value of another kind counts as missing: text that is no number gives the caller's
    // default, text read as bytes gives no value, and bytes read as text give the default again.
    EXPECT_EQ(store.GetProfileInt("Config", "Text", 5), 5);
    EXPECT_FALSE(store.GetProfileBinary("Config", "Text").has_value());
    EXPECT_EQ(store.GetProfileString("Config", "Bytes", "d"), "d");
}

// Gives 0 when the path cannot be examined. A socket removed and bound anew keeps its path but is
// another file, which the inode number can show.
ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A socket file with nobody listening, as a killed program leaves it.
bool LeaveDeadSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Closing a Unix socket does not remove its file, so the name stays behind. With no listener,
    // a connection to it is refused.
    const bool bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

// The three stages use the same socket path in turn, so each must release it before the next
// binds: a live receiver, a server with a full queue, then a dead socket file.
TEST(LocalInstanceChannel, QueuesManyLaunchesAndTakesOverOnlyASocketNobodyListensOn) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString name = QStringLiteral("queue.instance");
    {
        // The window does not get to accept (no events run here): the kernel's queue holds them.
        LocalInstanceChannel receiver(name);
        ASSERT_TRUE(receiver.Listen([](const QString&) {}));
        std::vector<std::unique_ptr<QLocalSocket>> waiting;
        // The sockets stay in the vector so that all 300 are open together. Linux caps a listen
        // queue at net.core.somaxconn, so that setting must leave room for them.
        for (int i = 0; i < 300; ++i) {
            waiting.push_back(std::make_unique<QLocalSocket>());
            waiting.back()->connectToServer(receiver.socketPath());
            ASSERT_TRUE(waiting.back()->waitForConnected(1000)) << "connection " << i;
        }
        EXPECT_FALSE(LocalInstanceChannel(name).Listen([](const QString&) {}));  // it answers
        // The refused channel above was a temporary and is already destroyed; neither its attempt
        // nor its destruction may remove the receiver's file.
        EXPECT_TRUE(QFileInfo::exists(receiver.socketPath()));
    }

    // A running instance whose queue is full answers nobody for a while; a new window must leave
    // its socket alone rather than cut it off from every later launch.
    const QString path = runtime.filePath(name);
    QLocalServer busy;
    // Takes effect only when set before listen().
    busy.setListenBacklogSize(1);
    ASSERT_TRUE(busy.listen(path));
    std::vector<std::unique_ptr<QLocalSocket>> queued;
    // Connects until one attempt gets no place within 100 ms, which shows that the queue is full.
    // The limit of 10 ends the loop if it never fills, and the assertion below then fails.
    do {
        queued.push_back(std::make_unique<QLocalSocket>());
        queued.back()->connectToServer(path);
    } while (queued.back()->waitForConnected(100) && queued.size() < 10);
    ASSERT_LT(queued.size(), 10u);
    const ino_t busySocket = InodeOf(path);
    LocalInstanceChannel late(name);
    EXPECT_FALSE(late.Listen([](const QString&) {}));
    EXPECT_EQ(InodeOf(path), busySocket);
    // Closing the server removes its socket file; otherwise the bind in LeaveDeadSocket would find
    // the name taken.
    busy.close();
    queued.clear();

    // A socket left by a killed program is taken over.
    ASSERT_TRUE(LeaveDeadSocket(path));
    LocalInstanceChannel next(name);
    EXPECT_TRUE(next.Listen([](const QString&) {}));
    EXPECT_TRUE(LocalInstanceChannel(name).IsRunning());
}

TEST(LocalInstanceChannel, DeliversAHandOffAndRejectsMalformedMessages) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    LocalInstanceChannel receiver(QStringLiteral("test.instance"));
    QStringList received;
    ASSERT_TRUE(receiver.Listen([&](const QString& path) { received << path; }));
    EXPECT_TRUE(receiver.socketPath().startsWith(runtime.path()));

    // Only the owner may connect.
    EXPECT_EQ(QFile::permissions(receiver.socketPath()) &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    LocalInstanceChannel sender(QStringLiteral("test.instance"));
    // The sender blocks while the receiver runs in this same thread, so send from a helper thread.
    std::atomic<bool> sent = false;
    // The path holds a space and non-ASCII letters, so it arrives intact only if both ends agree
    // on the encoding.
    std::thread thread([&] { sent = sender.SendHandOff(QStringLiteral("/tmp/Show één.VTL")); });
    // Wait before joining: a join first would block this thread, and with it the receiver the
    // sender depends on.
    EXPECT_TRUE(test::WaitUntil([&] { return !received.isEmpty(); }));
    thread.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/Show één.VTL")});

    EXPECT_FALSE(LocalInstanceChannel::DecodeHandOff("garbage").has_value());
    EXPECT_FALSE(LocalInstanceChannel::DecodeHandOff(
                     LocalInstanceChannel::EncodeHandOff(QString(LocalInstanceChannel::MaxMessageBytes, 'x')))
                     .has_value());
    // An empty path is a valid message. It decodes to an empty string, which callers must keep
    // apart from the missing value of a malformed one.
    EXPECT_EQ(LocalInstanceChannel::DecodeHandOff(LocalInstanceChannel::EncodeHandOff("")), QString(""));

    receiver.Close();
    LocalInstanceChannel nobody(QStringLiteral("test.instance"));
    EXPECT_FALSE(nobody.SendHandOff(QStringLiteral("x.vtl")));
}

// The figures differ per machine and moment, so only their order and being above zero can be
// checked.
TEST(ProcMemoryStatus, ReportsPlausibleFigures) {
    ProcMemoryStatus status;
    const MemorySnapshot snapshot = status.Query();
    EXPECT_GT(snapshot.totalPhys, 0u);
    EXPECT_GT(snapshot.availPhys, 0u);
    EXPECT_LE(snapshot.availPhys, snapshot.totalPhys);
    EXPECT_GT(snapshot.availVirtual, 0u);
    EXPECT_LE(snapshot.availVirtual, snapshot.totalVirtual);
}

TEST(DialogUnits, ConvertsByQuarterWidthAndEighthHeight) {
    const DialogUnits units(6, 13);
    // Horizontal values are scaled by 6/4 and vertical ones by 13/8: 10 gives 15, 16 gives 26, 320
    // gives 480, and 202 gives 328.25, which becomes 328.
    EXPECT_EQ(units.ToPixels(10, 16, 320, 202), QRect(15, 26, 480, 328));
    const DialogUnits fromFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    EXPECT_GT(fromFont.baseUnitX(), 0);
    EXPECT_GT(fromFont.baseUnitY(), fromFont.baseUnitX());
}

}  // namespace
}  // namespace vantrel
