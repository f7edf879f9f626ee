// Paths that are not regular files (FIFOs, devices, links to endless devices) and names that are
// not valid UTF-8, given to the real program and to the code that opens files.
#include "display/ole_picture.h"
#include "engine/slide_show_file.h"
#include "image/picture_image.h"
#include "loader_harness.h"
#include "platform/file_name_bytes.h"
#include "platform/regular_file.h"
#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {
namespace {

// The hostile paths, made in `dir`: a FIFO nobody writes, a link to an endless device, a device.
struct HostilePath {
    const char* kind;
    QString path;
};

std::vector<HostilePath> MakeHostilePaths(const QTemporaryDir& dir) {
    const QString fifo = dir.filePath(QStringLiteral("fifo.vtl"));
    const QString link = dir.filePath(QStringLiteral("random.vtl"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), link));
    return {{"FIFO", fifo}, {"link to /dev/urandom", link}, {"device", QStringLiteral("/dev/zero")}};
}

// The program started with a hostile show file stays alive to its signals: SIGTERM ends it at
// once (a window stuck in open() or in an endless read never sees it).
TEST(HostilePaths, TheProgramGivenOneAsShowFileEndsOnSigterm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"home", "config", "run"}) ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("run"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const HostilePath& hostile : MakeHostilePaths(dir)) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(VANTREL_BINARY), {hostile.path});
        ASSERT_TRUE(program.waitForStarted(10000)) << hostile.kind;
        // Time to start and to reach the show file.
        EXPECT_FALSE(program.waitForFinished(3000)) << hostile.kind << ": ended by itself";
        program.terminate();
        const bool ended = program.waitForFinished(10000);
        EXPECT_TRUE(ended) << hostile.kind << ": SIGTERM did not end the program";
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
}

// The openers refuse each hostile path at once: the show file reader, the picture reader of the
// bitmap commands, the picture reader of the display and the slide sound.
TEST(HostilePaths, OpenersRefuseThemWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TestPlatform services;
    QWidget owner;
    for (const HostilePath& hostile : MakeHostilePaths(dir)) {
        // A hang here ends the test binary instead of blocking the run for good.
        ::alarm(20);
        QDeadlineTimer deadline(5000);

        CSlideShowFile file;
        file.SetPath(hostile.path);
        QStringList lines{"kept"};
        EXPECT_FALSE(file.Read(lines)) << hostile.kind;

        COLEPicture picture(services.prompts, &owner);
        EXPECT_FALSE(picture.Load(hostile.path)) << hostile.kind;

        CPictureImage image;
        EXPECT_FALSE(image.LoadFromFile(hostile.path)) << hostile.kind;

        EXPECT_FALSE(IsRegularFile(hostile.path, MaxSoundFileBytes)) << hostile.kind;
        EXPECT_FALSE(deadline.hasExpired()) << hostile.kind;
        ::alarm(0);
    }
    // Each refusal of the bitmap reader said why.
    EXPECT_EQ(services.prompts.messages.size(), 3u);
}

// A name that is not valid UTF-8 is kept as the bytes the folder gave: the picture found in a
// folder opens, and a show naming it loads it again; a caption's bytes survive a load and a save.
TEST(HostilePaths, BytesThatAreNotUtf8SurviveListingLoadingAndSaving) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/pics";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray name = "caf\xE9\xFF.png";  // Latin-1 e-acute, then a byte no UTF-8 has
    const QByteArray pictureBytes = folder + '/' + name;
    {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        FILE* out = std::fopen(pictureBytes.constData(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(png.constData(), 1, static_cast<size_t>(png.size()), out);
        std::fclose(out);
    }

    test::LoaderHarness harness;
    ASSERT_TRUE(harness.loader.LoadPictureList({DecodeBytes(folder)}, false));
    ASSERT_EQ(harness.show.Pictures().Count(), 1);
    EXPECT_EQ(EncodeBytes(harness.show.Pictures().At(0).path), pictureBytes);
    CPictureImage shown;
    EXPECT_TRUE(shown.LoadFromFile(harness.show.Pictures().At(0).path)) << "the listed picture does not open";

    // Saved with a caption of bytes that are not UTF-8, loaded, saved again: the same bytes.
    const QByteArray record = pictureBytes + "@1@0@0@0@0@0@0@0@\xE9\xFF caption@7@\n";
    const QString show = dir.filePath(QStringLiteral("show.vtl"));
    ASSERT_TRUE(test::WriteBytes(show, record));
    CSlideShowFile file;
    file.SetPath(show);
    QStringList lines;
    ASSERT_TRUE(file.Read(lines));
    ASSERT_TRUE(harness.loader.LoadPictureList(lines, true));
    ASSERT_EQ(harness.show.Pictures().Count(), 1) << "the show skipped the picture";
    EXPECT_EQ(harness.show.Pictures().At(0).rotation, 1);
    ASSERT_TRUE(file.Write(harness.show.Pictures()));
    QFile saved(show);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), record);
}

}  // namespace
}  // namespace vantrel
