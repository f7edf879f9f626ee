#include "app/vantrel_dlg.h"

#include "platform/local_instance_channel.h"
#include "platform/settings_profile_store.h"
#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace vantrel {
namespace {

// Real processes of the program, each with the settings and the instance socket of one scratch
// folder, so they find each other and nothing of the user's own.
class Processes : public ::testing::Test {
protected:
    // One scratch folder for the whole suite: the settings store keeps the folder it saw first.
    static void SetUpTestSuite() {
        scratch = new QTemporaryDir;
        QDir(scratch->path()).mkpath("config");
        QDir(scratch->path()).mkpath("run");
        QFile::setPermissions(scratch->filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", scratch->filePath("config").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", scratch->filePath("run").toLocal8Bit());
    }
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(scratch->isValid());
        QDir(scratch->filePath("config")).removeRecursively();
    }

    // Starts the program; waits for it to end when `wait` is set. Pumps events meanwhile, so a
    // window in this process can answer.
    std::unique_ptr<QProcess> Launch(const QStringList& args, bool wait) {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(scratch->path());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(VANTREL_BINARY), args);
        EXPECT_TRUE(process->waitForStarted(10000));
        if (wait) {
            EXPECT_TRUE(test::WaitUntil([&] { return process->state() == QProcess::NotRunning; }, 30000));
        }
        return process;
    }

    static QTemporaryDir* scratch;
};

QTemporaryDir* Processes::scratch = nullptr;

// The running window's channel, noting each hand-off in the order the window is given them.
class RecordingChannel final : public InstanceChannel {
public:
    bool IsRunning() override { return inner.IsRunning(); }
    bool SendHandOff(const QString& path) override { return inner.SendHandOff(path); }
    bool SendPaths(const QStringList& paths) override { return inner.SendPaths(paths); }
    bool Listen(HandOffHandler handler, PathsHandler paths) override {
        return inner.Listen(
            [this, handler = std::move(handler)](const QString& path) {
                delivered << path;
                handler(path);
            },
            std::move(paths));
    }
    void Close() override { inner.Close(); }

    LocalInstanceChannel inner;
    QStringList delivered;
};

// The settings of the program as its executable stores them.
QString ProgramName() { return QFileInfo(QStringLiteral(VANTREL_BINARY)).completeBaseName(); }

// A started window of this process, with the program's own settings and instance socket.
struct RunningWindow {
    RunningWindow() {
        store.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        window.OnInitDialog();
    }
    SettingsProfileStore store{ProgramName()};
    LocalInstanceChannel channel;
    test::TestPlatform services;
    Platform platform{store,           services.prompts, channel,         services.desktop,
                      services.memory, services.sound,   services.appBars};
    CVantrelDlg window{platform, {}};
};

TEST_F(Processes, ASecondLaunchHandsItsSlideShowToTheRunningWindowAndEnds) {
    RunningWindow running;
    SettingsProfileStore& store = running.store;
    test::TestPlatform& services = running.services;
    CVantrelDlg& window = running.window;

    // A slide show of one picture, named relative to the second launch's folder.
    ASSERT_TRUE(test::WritePicture(scratch->filePath("a.png"), 64, 48));
    ASSERT_TRUE(test::WriteBytes(scratch->filePath("x.VTL"),
                                 (scratch->filePath("a.png") + "@1@0@0@0@0@0@0@0@Caption@4@\n").toLocal8Bit()));

    // Two slide shows given: only the first is handed over.
    const auto second = Launch({"-x", "x.VTL", "other.vtl"}, true);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return window.slideShow.Pictures().Count() == 1; }));
    const CPictureItem& item = window.slideShow.Pictures().At(0);
    EXPECT_EQ(item.path, scratch->filePath("a.png"));
    EXPECT_EQ(item.rotation, 1);
    EXPECT_EQ(item.caption, "Caption");
    EXPECT_EQ(window.slideShow.Current(), 0);                                // a single picture shows at once
    EXPECT_EQ(store.GetProfileString("Config", "TempString", "unset"), "");  // read and emptied
    EXPECT_EQ(services.prompts.dialogsShown, 0);

    // Nothing: the running window asks for a folder.
    const auto later = Launch({}, true);
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return services.prompts.dialogsShown == 1; }));
}

// Pictures and folders of a second launch load in the running window as its own command line would
// (named relative to the launch's folder, "-" names after "--"); nothing asks a question.
TEST_F(Processes, ASecondLaunchHandsItsPicturesAndFoldersToTheRunningWindow) {
    RunningWindow running;
    test::TestPlatform& services = running.services;
    CVantrelDlg& window = running.window;
    QDir(scratch->path()).mkpath("album");
    for (const char* name : {"a.png", "-b.png", "album/c.png", "album/d.png"})
        ASSERT_TRUE(test::WritePicture(scratch->filePath(name), 8, 8));

    const struct {
        QStringList args;
        QStringList loaded;  // paths, in list order
    } cases[] = {
        {{"a.png"}, {scratch->filePath("a.png")}},
        {{"album/"}, {scratch->filePath("album/c.png"), scratch->filePath("album/d.png")}},
        {{"-x", "--", "-b.png", "album"},
         {scratch->filePath("-b.png"), scratch->filePath("album/c.png"), scratch->filePath("album/d.png")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        window.slideShow.Pictures().Clear();
        const auto launch = Launch(c.args, true);
        EXPECT_EQ(launch->exitCode(), 0);
        const auto paths = [&] {
            QStringList result;
            for (int i = 0; i < window.slideShow.Pictures().Count(); ++i)
                result << QDir::cleanPath(window.slideShow.Pictures().At(i).path);
            return result;
        };
        EXPECT_TRUE(test::WaitUntil([&] { return paths() == c.loaded; })) << paths().join(' ').toStdString();
        // One picture shows at once; of several none, or the first once the show's first tick came.
        if (c.loaded.size() == 1)
            EXPECT_EQ(window.slideShow.Current(), 0);
        else
            EXPECT_LE(window.slideShow.Current(), 0);
    }
    EXPECT_EQ(services.prompts.dialogsShown, 0);
}

// Pictures and folders travel in a message of their own; a window that knows only slide shows
// ignores it, and the slide show message stays as it was.
TEST(HandOffMessage, PicturesAndFoldersRoundTripAndAreNoSlideShowMessage) {
    const QStringList paths{QStringLiteral("/p/a b.png"), QStringLiteral("/p/line\nend/"),
                            QFile::decodeName("/p/\xe9\xff.jpg")};
    const QByteArray message = LocalInstanceChannel::EncodePaths(paths);
    EXPECT_EQ(LocalInstanceChannel::DecodePaths(message), paths);
    EXPECT_FALSE(LocalInstanceChannel::DecodeHandOff(message).has_value());
    EXPECT_FALSE(LocalInstanceChannel::DecodePaths(LocalInstanceChannel::EncodeHandOff("/p/x.vtl")).has_value());
    EXPECT_EQ(LocalInstanceChannel::EncodeHandOff("/p/x.vtl"), QByteArray("VANTREL-HANDOFF 1\n/p/x.vtl"));
    for (const QStringList& refused : {QStringList{}, QStringList{"relative.png"}, QStringList{"/a.png", ""}})
        EXPECT_FALSE(LocalInstanceChannel::DecodePaths(LocalInstanceChannel::EncodePaths(refused)).has_value())
            << refused.join(u'|').toStdString();
    EXPECT_FALSE(LocalInstanceChannel::DecodePaths(message.chopped(1)).has_value());  // cut short
}

// Fifty launches at once, each with a show of its own: every one is handed over and loaded in the
// order it arrived, so the window, alive, ends with the show that came last.
TEST_F(Processes, FiftyQuickLaunchesAreEachHandedOverAndTheLastShowStaysLoaded) {
    SettingsProfileStore store(ProgramName());
    RecordingChannel channel;
    test::TestPlatform services;
    Platform platform{store,           services.prompts, channel,         services.desktop,
                      services.memory, services.sound,   services.appBars};
    store.WriteProfileInt("Config", "ShowLoadOnStart", 0);
    CVantrelDlg window(platform, {});
    window.OnInitDialog();

    constexpr int Launches = 50;
    ASSERT_TRUE(test::WritePicture(scratch->filePath("q.png"), 16, 16));
    QStringList shows;
    std::vector<std::unique_ptr<QProcess>> launches;
    for (int i = 0; i < Launches; ++i) {
        shows << scratch->filePath(QStringLiteral("show%1.vtl").arg(i));
        ASSERT_TRUE(test::WriteBytes(
            shows.back(),
            (scratch->filePath("q.png") + QStringLiteral("@0@0@0@0@0@0@0@0@show %1@7@\n").arg(i)).toLocal8Bit()));
        launches.push_back(Launch({shows.back()}, false));
    }
    for (const auto& launch : launches) {
        ASSERT_TRUE(test::WaitUntil([&] { return launch->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(launch->exitCode(), 0);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return channel.delivered.size() == Launches; }));
    EXPECT_EQ(QSet<QString>(channel.delivered.begin(), channel.delivered.end()),
              QSet<QString>(shows.begin(), shows.end()));
    const QString last = QStringLiteral("show %1").arg(shows.indexOf(channel.delivered.last()));
    const auto loaded = [&] {
        return window.slideShow.Pictures().Count() == 1 ? window.slideShow.Pictures().At(0).caption : QString();
    };
    EXPECT_TRUE(test::WaitUntil([&] { return loaded() == last; }))
        << "loaded: " << loaded().toStdString() << ", last handed over: " << last.toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(services.prompts.dialogsShown, 0);  // every launch handed a show, none asked for a folder
}

// Hand-offs that arrive while the window loads another show (the load pumps events) wait for that
// load to end and then run in the order they came: two loads never interleave.
TEST(HandOffQueue, HandOffsArrivingDuringALoadRunAfterItInTheOrderTheyCame) {
    QTemporaryDir dir;
    test::TestPlatform services;
    services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
    CVantrelDlg window(services.platform, {});
    window.OnInitDialog();
    ASSERT_TRUE(test::WritePicture(dir.filePath("q.png"), 16, 16));
    const auto writeShow = [&](const QString& name, int pictures) {
        const QByteArray record = (dir.filePath("q.png") + "@0@0@0@0@0@0@0@0@" + name + "@7@\n").toLocal8Bit();
        const QString path = dir.filePath(name + ".vtl");
        EXPECT_TRUE(test::WriteBytes(path, record.repeated(pictures)));
        return path;
    };
    constexpr int LongShow = 2000;
    const QString a = writeShow("a", LongShow), b = writeShow("b", 1), c = writeShow("c", 1);

    // b and c arrive at the load's first dispatch of events.
    QList<int> countsOnArrival;
    for (const QString& later : {b, c}) {
        QTimer::singleShot(0, &window, [&, later] {
            countsOnArrival << window.slideShow.Pictures().Count();
            services.instance.SendHandOff(later);
        });
    }
    ASSERT_TRUE(services.instance.SendHandOff(a));
    ASSERT_EQ(countsOnArrival.size(), 2) << "the load dispatched no events";
    for (const int count : countsOnArrival) EXPECT_LT(count, LongShow);  // a was loading

    // a was loaded whole; b and c run once the window is free, c last.
    EXPECT_EQ(window.slideShow.Pictures().Count(), LongShow);
    const auto loaded = [&] {
        return window.slideShow.Pictures().Count() == 1 ? window.slideShow.Pictures().At(0).caption : QString();
    };
    EXPECT_TRUE(test::WaitUntil([&] { return loaded() == "c"; })) << "loaded: " << loaded().toStdString();
    EXPECT_EQ(services.prompts.dialogsShown, 0);
}

TEST_F(Processes, ATerminationSignalEndsTheProgramNormallyAndKeepsTheSettings) {
    // Once with nothing open, once while the folder question at start-up waits for an answer.
    for (const int askForFolder : {0, 1}) {
        {
            SettingsProfileStore store(ProgramName());
            store.WriteProfileInt("Config", "ShowLoadOnStart", askForFolder);
            store.WriteProfileInt("Config", "SlideSecInterva", 7 + askForFolder);
        }
        const auto first = Launch({}, false);
        LocalInstanceChannel probe;
        ASSERT_TRUE(test::WaitUntil([&] { return probe.IsRunning(); }, 20000));
        QThread::msleep(300);  // let the start-up reach its folder question
        ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
        ASSERT_TRUE(test::WaitUntil([&] { return first->state() == QProcess::NotRunning; }, 20000)) << askForFolder;
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 0);

        SettingsProfileStore store(ProgramName());
        EXPECT_EQ(store.GetProfileInt("Config", "SlideSecInterva", 0), 7 + askForFolder);
        EXPECT_EQ(store.GetProfileBinary("Config", "LfPicText").value_or(QByteArray()).size(), 60);
        EXPECT_EQ(store.GetProfileInt("Config", "OutTextPlacement", -1), 0);
        QFile::remove(store.fileName());
    }
}

}  // namespace
}  // namespace vantrel
