/*
 * Runs SessionIdleInhibitor against fake desktop services on a private D-Bus session bus and
 * checks which calls reach them. SetUp starts the bus daemon and opens two connections, a test
 * then offers the fakes it wants, and the inhibitor calls them through the bus. The fakes answer
 * on serviceThread and note the calls in a shared CallLog, which the test compares with the
 * expected list. Since answers arrive later, the tests wait for a method or a log state before
 * they check it. Services have to be offered before the first Inhibit, because the way taken
 * depends on which of them answer.
 */
#include "platform/session_idle_inhibitor.h"

#include "support/fixtures.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace vantrel {
namespace {

// What the fake desktop services were asked, in order; written on their thread, read by the test.
class CallLog {
public:
    void Add(const QString& call) {
        std::lock_guard lock(mutex);
        calls << call;
    }
    // Returns a copy made under the lock, so the caller can compare it while the service thread
    // goes on adding.
    QStringList Calls() const {
        std::lock_guard lock(mutex);
        return calls;
    }

private:
    mutable std::mutex mutex;
    QStringList calls;
};

// The fake screen saver hands this number out, and a correct release has to bring the same number
// back, which the log shows as "UnInhibit 4711".
constexpr uint Cookie = 4711;
// FakePortal returns this path and OfferPortal serves a FakeRequest there, so a "Close" in the log
// proves that the inhibitor used the path it was given.
const QString RequestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/1_7/vantrel");

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(CallLog& log) : log(log) {}
public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        log.Add(QStringLiteral("Inhibit %1 %2").arg(application, reason));
        return Cookie;
    }
    void UnInhibit(uint cookie) { log.Add(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    CallLog& log;
};

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortal(CallLog& log) : log(log) {}
public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        log.Add(QStringLiteral("Inhibit [%1] %2 %3").arg(window).arg(flags).arg(options.value("reason").toString()));
        return QDBusObjectPath(RequestPath);
    }

private:
    CallLog& log;
};

class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakeRequest(CallLog& log) : log(log) {}
public slots:
    void Close() { log.Add(QStringLiteral("Close")); }

private:
    CallLog& log;
};

// A session bus of our own: no service activation, so nothing but the fakes answers.
constexpr const char* BusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A private session bus (a dbus-daemon of our own, without service activation), one connection
// for the program and one for the fake services, which answer on a thread of their own so that
// the program's thread stays free.
class IdleInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString daemonPath = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(daemonPath.isEmpty()) << "dbus-daemon is missing; scripts/install-deps installs it";
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        ASSERT_TRUE(test::WriteBytes(config, QString::fromLatin1(BusConfig).arg(dir.path()).toUtf8()));
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.start(daemonPath, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                  QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted());
        // The bus address is known only from the daemon's first line of output, so that line has
        // to be there before anything can connect.
        ASSERT_TRUE(test::WaitUntil([&] { return daemon.canReadLine(); }));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        // Two named connections keep the program and the fakes apart as two clients of the bus.
        // TearDown has to give the names up, or the next test would get the old connection back.
        program = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("program")));
        services =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("services")));
        ASSERT_TRUE(program->isConnected());
        ASSERT_TRUE(services->isConnected());
        serviceThread.start();
    }

    void TearDown() override {
        // The thread stops first so that no slot is running when the fakes are deleted, and the
        // connections are given up before that too, so that no new call reaches a deleted fake.
        // The daemon goes last, when its clients are done.
        serviceThread.quit();
        serviceThread.wait();
        program.reset();
        services.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("services"));
        objects.clear();
        daemon.terminate();
        daemon.waitForFinished();
    }

    // Serves the object at the path on the fake services' thread; with a name, also owns it.
    void Offer(const QString& path, std::unique_ptr<QObject> object, const QString& service = {}) {
        // QtDBus delivers calls in the thread of the object, so the move makes the fake answer on
        // serviceThread. registerObject takes no ownership; the objects list keeps the fake alive
        // until TearDown.
        object->moveToThread(&serviceThread);
        ASSERT_TRUE(services->registerObject(path, object.get(), QDBusConnection::ExportAllSlots));
        if (!service.isEmpty()) {
            // The name comes after the object, so whoever finds the service also finds the object
            // at its path.
            ASSERT_TRUE(services->registerService(service));
        }
        objects.push_back(std::move(object));
    }
    void OfferScreenSaver() {
        Offer(QStringLiteral("/org/freedesktop/ScreenSaver"), std::make_unique<FakeScreenSaver>(log),
              QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    void OfferPortal() {
        Offer(RequestPath, std::make_unique<FakeRequest>(log));
        Offer(QStringLiteral("/org/freedesktop/portal/desktop"), std::make_unique<FakePortal>(log),
              QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    std::unique_ptr<SessionIdleInhibitor> MakeInhibitor() {
        return std::make_unique<SessionIdleInhibitor>(*program, [this] { ++resets; });
    }
    // Waits, because the calls arrive on another thread, and compares the whole list, so an extra
    // or misplaced call fails as well.
    bool Logged(const QStringList& expected) {
        return test::WaitUntil([&] { return log.Calls() == expected; });
    }

    QTemporaryDir dir;
    QProcess daemon;
    std::unique_ptr<QDBusConnection> program;
    std::unique_ptr<QDBusConnection> services;
    QThread serviceThread;
    std::vector<std::unique_ptr<QObject>> objects;
    CallLog log;
    int resets = 0;
};

using Method = SessionIdleInhibitor::Method;

TEST_F(IdleInhibitorTest, ScreenSaverServiceHoldsOneInhibitionUntilReleased) {
    OfferScreenSaver();
    OfferPortal();
    auto inhibitor = MakeInhibitor();
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    // No second call may come of this: the log below holds one Inhibit with the first reason, and
    // nothing from the portal although it is offered too.
    inhibitor->Inhibit(QStringLiteral("Again"));
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor->ActiveMethod() == Method::ScreenSaver; }));
    inhibitor->Poke();
    inhibitor->Release();
    inhibitor->Release();
    EXPECT_EQ(inhibitor->ActiveMethod(), Method::None);
    EXPECT_TRUE(Logged({"Inhibit Vantrel Slide show", "UnInhibit 4711"})) << log.Calls().join('|').toStdString();
    EXPECT_EQ(resets, 0);

    // A second show takes a new inhibition, which ends with the inhibitor.
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor->ActiveMethod() == Method::ScreenSaver; }));
    inhibitor.reset();
    EXPECT_TRUE(
        Logged({"Inhibit Vantrel Slide show", "UnInhibit 4711", "Inhibit Vantrel Slide show", "UnInhibit 4711"}))
        << log.Calls().join('|').toStdString();
}

TEST_F(IdleInhibitorTest, PortalInhibitsIdleWhenTheScreenSaverServiceIsAbsent) {
    OfferPortal();
    auto inhibitor = MakeInhibitor();
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor->ActiveMethod() == Method::Portal; }));
    inhibitor->Release();
    EXPECT_TRUE(Logged({"Inhibit [] 8 Slide show", "Close"})) << log.Calls().join('|').toStdString();
    EXPECT_EQ(resets, 0);
}

TEST_F(IdleInhibitorTest, WithoutAnyServiceEachPokeResetsTheScreenSaverWhileInhibited) {
    auto inhibitor = MakeInhibitor();
    // Only the two pokes between Inhibit and Release count; the one before and the one after leave
    // resets at 2.
    inhibitor->Poke();
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor->ActiveMethod() == Method::ResetOnSlide; }));
    inhibitor->Poke();
    inhibitor->Poke();
    EXPECT_EQ(resets, 2);
    inhibitor->Release();
    inhibitor->Poke();
    EXPECT_EQ(resets, 2);

    // No session bus at all: the reset is the only way, taken at once.
    SessionIdleInhibitor bare(QDBusConnection(QStringLiteral("no-such-connection")), [this] { ++resets; });
    bare.Inhibit(QStringLiteral("Slide show"));
    // No waiting here: with no bus to ask, the method must be set when Inhibit returns.
    EXPECT_EQ(bare.ActiveMethod(), Method::ResetOnSlide);
    bare.Poke();
    EXPECT_EQ(resets, 3);
}

TEST_F(IdleInhibitorTest, ReleaseBeforeTheAnswerLeavesNoInhibitionBehind) {
    OfferScreenSaver();
    auto inhibitor = MakeInhibitor();
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    // The cookie comes only with the answer, so the inhibition cannot be taken back yet; the
    // release has to be remembered and carried out when the cookie arrives.
    inhibitor->Release();
    EXPECT_TRUE(Logged({"Inhibit Vantrel Slide show", "UnInhibit 4711"})) << log.Calls().join('|').toStdString();
    ASSERT_TRUE(test::WaitUntil([&] { return !inhibitor->IsPending(); }));
    EXPECT_EQ(inhibitor->ActiveMethod(), Method::None);

    // Stopped and started again before the answer: the answer's inhibition is kept.
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    inhibitor->Release();
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor->ActiveMethod() == Method::ScreenSaver; }));
    // One Inhibit and one UnInhibit from the first part plus a single new Inhibit make 3, so
    // restarting while the answer is due sends no second request.
    EXPECT_EQ(log.Calls().size(), 3);

    // Destroyed with the answer still due: the inhibition is taken back all the same.
    inhibitor->Release();
    inhibitor->Inhibit(QStringLiteral("Slide show"));
    inhibitor.reset();
    EXPECT_TRUE(Logged({"Inhibit Vantrel Slide show", "UnInhibit 4711", "Inhibit Vantrel Slide show", "UnInhibit 4711",
                        "Inhibit Vantrel Slide show", "UnInhibit 4711"}))
        << log.Calls().join('|').toStdString();
}

}  // namespace
}  // namespace vantrel

#include "idle_inhibitor_test.moc"
