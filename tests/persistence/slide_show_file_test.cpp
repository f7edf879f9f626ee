/*
 * Pins down the text format of a saved picture list: how a record line is cut into fields, which
 * bytes a write produces, and how a read turns bytes back into lines. The splitting tests work on
 * plain strings, while the others use real files in a temporary folder made anew for each test. A
 * write takes a CPictureList to the file; a read comes back as lines for SplitFields to cut, not
 * as pictures. The path has to be set before a read or write can succeed, and failure shows as a
 * false result.
 */
#include "engine/slide_show_file.h"
#include "persistence/split_fields.h"

#include "engine/picture_list.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using Fields = std::vector<std::string>;

// Only the first character of the whole line is exempt from cutting, so "@@" gives "@" and an
// empty field, while "a@@b" does get an empty field in the middle. A separator at the end leaves a
// last empty field, which is why a full record has 12 fields and not 11.
TEST(SplitFields, CutsAtEverySeparatorAfterTheFirstCharacter) {
    const struct {
        const char* line;
        Fields fields;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a@b", {"a", "b"}},
        {"a@", {"a", ""}},
        {"a@@b", {"a", "", "b"}},
        {"@", {"@"}},
        {"@a@b", {"@a", "b"}},
        {"@@", {"@", ""}},
        {"/p/x.jpg@0@0@0@0@0@0@0@0@@7@", {"/p/x.jpg", "0", "0", "0", "0", "0", "0", "0", "0", "", "7", ""}},
        {"/p/x.jpg@1@2@3@4@5@6@7", {"/p/x.jpg", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitFields(c.line), c.fields) << '"' << c.line << '"';
    }
}

// A path may itself hold "@", so in a line with more than eleven values the leading fields are
// joined again until they name a file. The plain cut of "/q/at@b@c/x.png@1@2@3@4@5@6@7@8@c@7@" has
// 14 fields; no join names a file there, so the first three become the path and 12 remain: the
// path, ten values and the empty field after the last "@".
TEST(SplitRecord, GivesAPathItsSeparatorsBack) {
    // Files that exist for the cases below.
    const auto isFile = [](const std::string& path) { return path == "/p/y@2x.png" || path == "/p/a"; };
    const struct {
        const char* line;
        Fields fields;
    } cases[] = {
        // Eleven values or fewer: as SplitFields cuts them.
        {"/p/x.jpg@1@2@3@4@5@6@7@8@c@7@", {"/p/x.jpg", "1", "2", "3", "4", "5", "6", "7", "8", "c", "7", ""}},
        {"/p/x.jpg@1@2@3@4@5@6@7", {"/p/x.jpg", "1", "2", "3", "4", "5", "6", "7"}},
        // The shortest run naming a file; a caption's "@" still cuts it.
        {"/p/y@2x.png@1@2@3@4@5@6@7@8@c@7@", {"/p/y@2x.png", "1", "2", "3", "4", "5", "6", "7", "8", "c", "7", ""}},
        {"/p/y@2x.png@1@2@3@4@5@6@7@8@c@d@7@",
         {"/p/y@2x.png", "1", "2", "3", "4", "5", "6", "7", "8", "c", "d", "7", ""}},
        // No run names a file: the path leaves exactly ten values, with or without the last "@".
        {"/q/at@b@c/x.png@1@2@3@4@5@6@7@8@c@7@",
         {"/q/at@b@c/x.png", "1", "2", "3", "4", "5", "6", "7", "8", "c", "7", ""}},
        {"/q/at@x.png@1@2@3@4@5@6@7@8@c@7", {"/q/at@x.png", "1", "2", "3", "4", "5", "6", "7", "8", "c", "7"}},
        // The shortest run wins even when a longer one would leave exactly ten values.
        {"/p/a@b.png@1@2@3@4@5@6@7@8@c@7@", {"/p/a", "b.png", "1", "2", "3", "4", "5", "6", "7", "8", "c", "7", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitRecord(c.line, isFile), c.fields) << c.line;
}

std::unique_ptr<CPictureItem> Picture(const QString& path) {
    auto item = std::make_unique<CPictureItem>();
    item->path = path;
    return item;
}

// An unreadable file gives a marker text instead of empty bytes, so a missing file cannot pass for
// one that was emptied.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class SlideShowFile : public testing::Test {
protected:
    QTemporaryDir dir;
    QString In(const QString& name) const { return dir.filePath(name); }
};

TEST_F(SlideShowFile, WritesOneRecordPerPictureInListOrderAndReadsTheLinesBack) {
    CPictureList pictures;
    pictures.Append(Picture("/pics/plain.jpg"));
    auto adjusted = Picture(QStringLiteral("/pics/f\u00eate/turned.png"));
    adjusted->rotation = 1;
    adjusted->order = 2;
    adjusted->zoom = -3;
    adjusted->panValid = 1;
    adjusted->panRect = Rect{10, 20, 30, 40};  // left, top, right, bottom
    adjusted->caption = QStringLiteral("Gr\u00fc\u00dfe aus Rom");
    adjusted->placement = placement::TopLeft;
    pictures.Append(std::move(adjusted));
    auto third = Picture("/pics/third.gif");
    third->order = 1;
    pictures.Append(std::move(third));

    CSlideShowFile file;
    file.SetPath(In("show.vtl"));
    ASSERT_TRUE(file.Write(pictures));
    // The pan rectangle goes out as top, left, bottom, right, so Rect{10, 20, 30, 40} becomes
    // 20@10@40@30. An untouched picture carries the defaults -1 for the order and 7 for the
    // placement.
    EXPECT_EQ(ReadAll(In("show.vtl")),
              "/pics/plain.jpg@0@-1@0@0@0@0@0@0@@7@\n"
              "/pics/f\xc3\xaate/turned.png@1@2@-3@1@20@10@40@30@Gr\xc3\xbc\xc3\x9f"
              "e aus Rom@0@\n"
              "/pics/third.gif@0@1@0@0@0@0@0@0@@7@\n");

    QStringList lines{"stale"};
    ASSERT_TRUE(file.Read(lines));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("/pics/f\u00eate/turned.png@1@2@-3@1@20@10@40@30@Gr\u00fc\u00dfe aus Rom@0@"));
    for (const QString& line : lines) EXPECT_EQ(SplitFields(line.toStdString()).size(), 12u) << line.toStdString();
}

TEST_F(SlideShowFile, AnEmptyListEmptiesTheFile) {
    ASSERT_TRUE(test::WriteBytes(In("show.vtl"), "/old/line@0@0@0@0@0@0@0@0@@7@\n"));
    CSlideShowFile file;
    file.SetPath(In("show.vtl"));
    EXPECT_TRUE(file.Write(CPictureList()));
    EXPECT_EQ(ReadAll(In("show.vtl")), QByteArray());
}

TEST_F(SlideShowFile, ReadsPiecesTrimmedLikeTheWriterLeftThem) {
    // A piece holds at most 1023 bytes, line end included. With 1022 characters the line end still
    // fits; with 1023 it is left over as a piece of its own, which trims to an empty line.
    const QByteArray x1022(1022, 'x'), x1023(1023, 'x');
    const struct {
        const char* what;
        QByteArray content;
        QStringList lines;
    } cases[] = {
        {"empty file", "", {}},
        {"empty line kept", "a@1\n\nb@2\n", {"a@1", "", "b@2"}},
        {"white space and CR trimmed", "  a b \t\r\n\r\n", {"a b", ""}},
        {"last line without line end", "one\nlast", {"one", "last"}},
        {"1022 bytes fit", x1022 + "\n", {QString(x1022)}},
        {"1023 bytes: the line end comes alone", x1023 + "\n", {QString(x1023), ""}},
        {"longer line cut into pieces", x1023 + "yz\n", {QString(x1023), "yz"}},
        {"a piece ends at a NUL byte", QByteArray("a\0b\nc\n", 6), {"a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WriteBytes(In("read.vtl"), c.content));
        CSlideShowFile file;
        file.SetPath(In("read.vtl"));
        QStringList lines{"stale"};
        EXPECT_TRUE(file.Read(lines));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(SlideShowFile, FailuresReturnFalseAndTellOnlyTheStandardOutput) {
    CSlideShowFile unnamed;
    QStringList lines{"kept"};
    // Without a path the read fails and leaves the list alone, but a file that cannot be opened
    // costs the list its old entries, as the check after the missing file shows.
    EXPECT_FALSE(unnamed.Read(lines));
    EXPECT_EQ(lines, QStringList{"kept"});
    EXPECT_FALSE(unnamed.Write(CPictureList()));

    CSlideShowFile missing;
    missing.SetPath(In("missing.vtl"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(missing.Read(lines));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Could not open the file " + In("missing.vtl").toStdString() + "\n");
    EXPECT_TRUE(lines.isEmpty());

    // A folder that cannot exist: its "parent" is a file.
    ASSERT_TRUE(test::WriteBytes(In("plain"), "x"));
    CSlideShowFile unwritable;
    unwritable.SetPath(In("plain/show.vtl"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unwritable.Write(CPictureList()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Could not open/create the file " + In("plain/show.vtl").toStdString() + "\n");
}

TEST_F(SlideShowFile, AWriteThatFailsHalfWayKeepsThePreviousFile) {
    const QByteArray previous = "/old/picture.jpg@0@0@0@0@0@0@0@0@@7@\n";
    ASSERT_TRUE(test::WriteBytes(In("show.vtl"), previous));
    CPictureList pictures;
    // A record here takes at least 41 bytes, so 200 of them need over 8000 and cannot fit the 1024
    // allowed below.
    for (int i = 0; i < 200; ++i) pictures.Append(Picture(QStringLiteral("/pics/picture-%1.jpg").arg(i)));

    // Files of this process may grow to 1 KiB only, as on a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // system's write call fail with an error that Write can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit goes down, because an unprivileged process cannot raise a lowered hard
    // limit again.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CSlideShowFile file;
    file.SetPath(In("show.vtl"));
    testing::internal::CaptureStdout();
    const bool written = file.Write(pictures);
    const std::string output = testing::internal::GetCapturedStdout();
    // The limit holds for the whole process, so it is lifted before the checks and before later
    // tests that write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(output, "Could not write the file " + In("show.vtl").toStdString() + "\n");
    EXPECT_EQ(ReadAll(In("show.vtl")), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.vtl"}) << "no temporary file left";
}

}  // namespace
}  // namespace vantrel
