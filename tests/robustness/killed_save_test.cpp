// A save of a slide show file that is cut short by SIGKILL leaves the file that was there before.
// The test executable runs itself as the saving child and kills it while the save is under way.
#include "engine/picture_list.h"
#include "engine/slide_show_file.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {
namespace {

// The child mode: set to the path to save over.
constexpr char TargetVariable[] = "VANTREL_TEST_KILLED_SAVE_TARGET";
constexpr char ChildTest[] = "KilledSave.ChildSavesAHugeShow";
// Records of the huge show and the length of each caption: about 400 MB in all, so the save lasts
// far longer than the parent needs to see it (the parent kills after a few chunks).
constexpr int HugeRecords = 100000;
constexpr int CaptionLength = 4000;
// The temporary must have grown to at least this before the kill, a few of the writer's chunks.
constexpr qint64 UnderWayBytes = 256 * 1024;

// `count` pictures that all write the same record; the texts are shared, so the list is small.
void FillShow(CPictureList& pictures, int count) {
    const QString path = QStringLiteral("/pictures/") + QString(200, u'p') + QStringLiteral(".jpg");
    const QString caption(CaptionLength, u'c');
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<CPictureItem>();
        item->path = path;
        item->caption = caption;
        item->rotation = 1;
        item->zoom = 2;
        pictures.Append(std::move(item));
    }
}

// Runs only as the child the test below starts.
TEST(KilledSave, ChildSavesAHugeShow) {
    const QByteArray target = qgetenv(TargetVariable);
    if (target.isEmpty()) GTEST_SKIP() << "runs only as the saving child of KilledSave.OldFileSurvives";
    CPictureList pictures;
    FillShow(pictures, HugeRecords);
    CSlideShowFile file;
    file.SetPath(QFile::decodeName(target));
    EXPECT_TRUE(file.Write(pictures));
}

// The file the child is writing beside `target`: a named file in the folder, or a file the child
// holds open there that has no name (deleted or never linked).
struct Temporary {
    QString where;
    qint64 size = 0;
    bool named = false;
};

std::optional<Temporary> FindTemporary(pid_t child, const QString& folder, const QString& target) {
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.absoluteFilePath() != target) return Temporary{entry.absoluteFilePath(), entry.size(), true};
    const QString fds = QStringLiteral("/proc/%1/fd").arg(child);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString link = QFile::symLinkTarget(fds + u'/' + fd);
        if (!link.startsWith(folder + u'/') || link == target) continue;
        struct stat status {};
        if (stat(QFile::encodeName(fds + u'/' + fd).constData(), &status) != 0) continue;
        return Temporary{link, status.st_size, QFileInfo::exists(link)};
    }
    return std::nullopt;
}

TEST(KilledSave, OldFileSurvives) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString target = folder + QStringLiteral("/show.vtl");

    // The old show, and what one record of the huge show takes, both written by the program.
    CSlideShowFile file;
    file.SetPath(target);
    CPictureList one;
    FillShow(one, 1);
    ASSERT_TRUE(file.Write(one));
    const qint64 hugeBytes = QFileInfo(target).size() * HugeRecords;
    CPictureList old;
    FillShow(old, 3);
    old.At(1).caption = QStringLiteral("the old show");
    ASSERT_TRUE(file.Write(old));
    QFile oldFile(target);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(TargetVariable), target);
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + ChildTest});
    ASSERT_TRUE(child.waitForStarted(10000));
    const auto pid = static_cast<pid_t>(child.processId());

    // Kill as soon as the temporary is seen growing past a few chunks.
    std::optional<Temporary> seen;
    qint64 lastSize = -1;
    while (child.state() != QProcess::NotRunning) {
        if (const auto temporary = FindTemporary(pid, folder, target)) {
            if (temporary->size >= UnderWayBytes && lastSize >= 0 && temporary->size > lastSize) {
                ::kill(pid, SIGKILL);
                seen = temporary;
                break;
            }
            lastSize = temporary->size;
        }
        child.waitForFinished(1);
    }
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_TRUE(seen) << "the child ended before its save was seen under way";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGKILL);
    EXPECT_LT(seen->size, hugeBytes) << "killed mid-save, not after the whole show was written";

    // The old show is there, byte for byte; of the temporary nothing is left when it had no name.
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oldFile.readAll(), oldBytes);
    oldFile.close();
    QStringList expected{QStringLiteral("show.vtl")};
    if (seen->named) expected << QFileInfo(seen->where).fileName();
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected)
        << "temporary: " << seen->where.toStdString();

    // The next save replaces the old show whole, whatever the killed one left.
    old.At(1).caption = QStringLiteral("the next show");
    ASSERT_TRUE(file.Write(old));
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray next = oldFile.readAll();
    EXPECT_EQ(next.count('\n'), 3);
    EXPECT_TRUE(next.contains("@the next show@"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
}

}  // namespace
}  // namespace vantrel
