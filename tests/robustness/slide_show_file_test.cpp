// Slide show files that are damaged, huge or cannot be written.
#include "engine/slide_show_file.h"
#include "engine/picture_list.h"
#include "loader_harness.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {
namespace {

class SlideShowFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        picture = dir.filePath(QStringLiteral("kept.png"));
        ASSERT_TRUE(test::WritePicture(picture, 4, 3));
    }

    // A record of the picture, as the program writes one.
    QByteArray Record() const { return QFile::encodeName(picture) + "@1@0@2@0@0@0@0@0@Kept@4@\n"; }

    // Writes `bytes` as a show, reads it and loads it in record mode; the lines read.
    QStringList Load(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("show.vtl"));
        EXPECT_TRUE(test::WriteBytes(path, bytes));
        CSlideShowFile file;
        file.SetPath(path);
        QStringList lines;
        EXPECT_TRUE(file.Read(lines));
        EXPECT_TRUE(harness.loader.LoadPictureList(lines, true));
        return lines;
    }

    // The one picture the damaged file still names came through with its values.
    void ExpectOnlyTheKeptPicture() {
        ASSERT_EQ(harness.show.Pictures().Count(), 1);
        const CPictureItem& item = harness.show.Pictures().At(0);
        EXPECT_EQ(item.path, picture);
        EXPECT_EQ(item.rotation, 1);
        EXPECT_EQ(item.zoom, 2);
        EXPECT_EQ(item.caption, QStringLiteral("Kept"));
        EXPECT_EQ(item.placement, 4);
    }

    QTemporaryDir dir;
    QString picture;
    test::LoaderHarness harness;
};

TEST_F(SlideShowFileTest, LineOfHundredThousandBytesComesInPiecesAndIsSkipped) {
    QByteArray longLine;
    while (longLine.size() < 100000) longLine += "junk@";
    const QStringList lines = Load(longLine + '\n' + Record());
    // 100 000 bytes in pieces of at most 1023, then the record.
    ASSERT_EQ(lines.size(), 98 + 1);
    for (const QString& line : lines) EXPECT_LE(line.toLocal8Bit().size(), 1023);
    ExpectOnlyTheKeptPicture();
}

TEST_F(SlideShowFileTest, BinaryJunkLoadsNothingButTheRecordAfterIt) {
    QByteArray junk(256 * 1024, '\0');
    std::uint32_t state = 12345;
    for (char& c : junk) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);  // NULs, line ends, "@" and bytes above 127 included
    }
    Load(junk + '\n' + Record());
    ExpectOnlyTheKeptPicture();
}

TEST_F(SlideShowFileTest, MillionLinesLoad) {
    QByteArray many;
    many.reserve(17 * 1000000 + 200);
    for (int i = 0; i < 1000000; ++i) many += (i % 2) ? "gone@1@2@3@4@5@6@7@\n" : "x@1\n";
    const QStringList lines = Load(many + Record());
    EXPECT_EQ(lines.size(), 1000001);
    ExpectOnlyTheKeptPicture();
}

// Runs `work` as another user than root (root may write anything), in a child process whose
// standard output is captured; its exit code and what it printed.
std::pair<int, QByteArray> RunUnprivileged(const std::function<int()>& work) {
    int out[2];
    if (pipe(out) != 0) return {-1, {}};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(work());
    }
    close(out[1]);
    QByteArray printed;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) printed.append(chunk, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed};
}

TEST_F(SlideShowFileTest, ReadOnlyTargetKeepsTheOldFileAndSaysSo) {
    const QString target = dir.filePath(QStringLiteral("old.vtl"));
    const QByteArray old = Record();
    ASSERT_TRUE(test::WriteBytes(target, old));
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0444), 0);
    // The folder itself stays writable: only the file is protected.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);

    Load(Record());
    ASSERT_EQ(harness.show.Pictures().Count(), 1);
    harness.show.Pictures().At(0).caption = QStringLiteral("Changed");
    const auto [written, printed] = RunUnprivileged([&] {
        CSlideShowFile file;
        file.SetPath(target);
        return file.Write(harness.show.Pictures()) ? 1 : 0;
    });
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(printed.startsWith("Could not open/create the file " + QFile::encodeName(target)))
        << printed.constData();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file left";
}

// Paths holding "@" come back from a saved show with their values; records without one read as
// before, and one whose file is gone is skipped.
TEST_F(SlideShowFileTest, PathsWithSeparatorsSurviveSaveAndLoad) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("at@dir")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("two@@ats")));
    const struct {
        const char* name;
        const char* caption;  // as saved
        const char* loaded;   // as loaded: a caption is still cut at its "@"
    } cases[] = {
        {"y@2x.png", "Retina", "Retina"},  {"at@dir/x.png", "", ""},        {"two@@ats/@lead.png", "Two", "Two"},
        {"y@2x.png", "mail@home", "mail"}, {"plain.png", "Plain", "Plain"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(test::WritePicture(path, 4, 3)) << c.name;
        CPictureList pictures;
        auto item = std::make_unique<CPictureItem>();
        item->path = path;
        item->rotation = 3;
        item->zoom = 5;
        item->panRect.top = 1;
        item->panRect.left = 2;
        item->panRect.bottom = 3;
        item->panRect.right = 4;
        item->caption = QString::fromUtf8(c.caption);
        item->placement = 2;
        pictures.Append(std::move(item));
        CSlideShowFile file;
        file.SetPath(dir.filePath(QStringLiteral("at.vtl")));
        ASSERT_TRUE(file.Write(pictures));
        QStringList lines;
        ASSERT_TRUE(file.Read(lines));
        // A record of a picture that is gone reads as nothing.
        lines << dir.filePath(QStringLiteral("gone@x.png")) + QStringLiteral("@1@0@2@0@0@0@0@0@Gone@4@");
        ASSERT_TRUE(harness.loader.LoadPictureList(lines, true));
        ASSERT_EQ(harness.show.Pictures().Count(), 1) << c.name;
        const CPictureItem& loaded = harness.show.Pictures().At(0);
        EXPECT_EQ(loaded.path, path);
        EXPECT_EQ(loaded.rotation, 3) << c.name;
        EXPECT_EQ(loaded.zoom, 5) << c.name;
        EXPECT_EQ(loaded.panRect.left, 2) << c.name;
        EXPECT_EQ(loaded.panRect.right, 4) << c.name;
        EXPECT_EQ(loaded.caption, QString::fromUtf8(c.loaded)) << c.name;
        EXPECT_EQ(loaded.placement, c.caption == std::string("mail@home") ? 0 : 2) << c.name;
    }
}

}  // namespace
}  // namespace vantrel
