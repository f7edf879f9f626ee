/*
 * Runs the validators, the man reader and the program itself as child processes, then checks their
 * exit codes, output and files. RunProgram is the common path: it turns any run, also one that
 * fails to start or hangs, into an Outcome that the tests compare. The DesktopFiles tests read the
 * data files of the source tree, while the Installed tests share one cmake install into a
 * temporary prefix. That install works from VANTREL_BUILD_DIR, so the build has to be finished
 * before these tests run.
 */
#include "app/usage.h"
#include "display/picture_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vantrel {
namespace {

// The exit code stays -1 when the program did not start, ran out of time or crashed, so a
// comparison with 0 fails in each of these cases.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end (killed after the timeout), with extra environment variables.
Outcome RunProgram(const QString& program, const QStringList& args, const QStringList& env = {},
                   int timeoutMs = 60000) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only: "A=b=c" sets A to "b=c", and "DESTDIR=" sets an empty value
    // that replaces an inherited one.
    for (const QString& pair : env) environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(environment);
    process.start(program, args);
    Outcome run;
    // Also taken for the empty path that Tool returns when a tool is missing, so the caller gets
    // an Outcome to report.
    if (!process.waitForStarted()) {
        run.err = QStringLiteral("cannot start ") + program;
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // kill() only requests the end; the second wait lets the process go before the QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("timed out: ") + program + ' ' + args.join(' ');
        return run;
    }
    // After a crash exitCode() has no meaning, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The tool, as installed by scripts/install-deps; empty (and a failure) when it is missing.
QString Tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // A non-fatal check, because an ASSERT cannot be used in a function that returns a value; the
    // test goes on with the empty path.
    EXPECT_FALSE(path.isEmpty()) << name << " is missing; scripts/install-deps installs it";
    return path;
}

QString Source(const char* relative) { return QStringLiteral(VANTREL_SOURCE_DIR "/") + QLatin1String(relative); }

// The desktop files as they stand in the source tree.
TEST(DesktopFiles, EntryAndMimeTypeAreValid) {
    const Outcome entry = RunProgram(Tool("desktop-file-validate"), {Source("data/vantrel.desktop")});
    EXPECT_EQ(entry.exitCode, 0) << entry.err.toStdString();
    // The validator can exit with 0 and still print hints or warnings, so both streams must be
    // empty as well.
    EXPECT_EQ(entry.out + entry.err, QString()) << "the validator has remarks";

    const Outcome mime = RunProgram(Tool("xmllint"), {QStringLiteral("--noout"), Source("data/vantrel-mime.xml")});
    EXPECT_EQ(mime.exitCode, 0) << mime.err.toStdString();
    EXPECT_EQ(mime.err, QString());
}

// The desktop entry offers every picture type, and the man page names each format.
TEST(DesktopFiles, EntryAndManPageListEveryPictureType) {
    QFile entryFile(Source("data/vantrel.desktop"));
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(entryFile.readAll());
    QFile manFile(Source("data/vantrel.1"));
    ASSERT_TRUE(manFile.open(QIODevice::ReadOnly));
    // Folding all white space into single spaces lets a format name of two words be found even
    // where the page source breaks the line between them.
    const QString man = QString::fromUtf8(manFile.readAll()).simplified();
    for (const PictureType& type : PictureTypes()) {
        // Each type must stand between delimiters in the entry, after ';' or the '=' of the first
        // item and before ';'. Otherwise "image/svg" would be found inside "image/svg+xml;".
        for (const QString& mime : QString::fromLatin1(type.mimeTypes).split(u';', Qt::SkipEmptyParts))
            EXPECT_TRUE(entry.contains(u';' + mime + u';') || entry.contains(u'=' + mime + u';')) << mime.toStdString();
        // Types without a name are skipped, since an empty string is contained in every text and
        // the check would prove nothing.
        if (*type.name) {
            EXPECT_TRUE(man.contains(QLatin1String(type.name))) << type.name;
        }
    }
}

TEST(DesktopFiles, ManPageRendersWithoutWarnings) {
    // The fixed MANWIDTH makes the line length check below independent of the terminal, and the
    // emptied MAN_KEEP_FORMATTING keeps an inherited setting from leaving formatting codes in the
    // captured text.
    const Outcome man =
        RunProgram(Tool("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), Source("data/vantrel.1")},
                   {QStringLiteral("MANWIDTH=80"), QStringLiteral("MAN_KEEP_FORMATTING=")});
    EXPECT_EQ(man.exitCode, 0) << man.err.toStdString();
    EXPECT_EQ(man.err, QString());
    EXPECT_TRUE(man.out.startsWith("VANTREL(1)")) << man.out.left(200).toStdString();
    EXPECT_TRUE(man.out.contains("Vantrel " VANTREL_VERSION)) << "the page names another version";
    for (const QString& line : man.out.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
}

// One install into a temporary prefix, shared by the tests below.
class Installed : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. DESTDIR is emptied because cmake puts it in
    // front of the prefix, which would send the files outside the temporary directory.
    static void SetUpTestSuite() {
        prefix = std::make_unique<QTemporaryDir>();
        install = RunProgram(QStringLiteral(VANTREL_CMAKE),
                             {QStringLiteral("--install"), QStringLiteral(VANTREL_BUILD_DIR),
                              QStringLiteral("--prefix"), prefix->path()},
                             {QStringLiteral("DESTDIR=")});
    }
    static void TearDownTestSuite() { prefix.reset(); }
    // A fatal failure here skips the test body, so a failed install shows its own output instead
    // of a row of missing files.
    void SetUp() override { ASSERT_EQ(install.exitCode, 0) << (install.out + install.err).toStdString(); }

    static QString Path(const QString& relative) { return prefix->filePath(relative); }

    static inline std::unique_ptr<QTemporaryDir> prefix;
    static inline Outcome install;
};

TEST_F(Installed, PutsEveryFileWhereTheDesktopLooks) {
    const QFileInfo binary(Path("bin/vantrel"));
    EXPECT_TRUE(binary.isFile() && binary.isExecutable());
    QFile installed(binary.filePath()), built(QStringLiteral(VANTREL_BINARY));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
    // Compared byte for byte, so an install step that strips the program or rewrites its run path
    // fails here.
    EXPECT_TRUE(installed.readAll() == built.readAll()) << "the installed program is not the one built";
    for (const char* file : {"share/applications/vantrel.desktop", "share/mime/packages/vantrel.xml",
                             "share/icons/hicolor/scalable/apps/vantrel.svg", "share/man/man1/vantrel.1.gz",
                             "share/doc/vantrel/README.md"}) {
        EXPECT_TRUE(QFileInfo(Path(file)).isFile()) << file;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(Path(QStringLiteral("share/icons/hicolor/%1x%1/apps/vantrel.png").arg(size)));
        // An icon that is missing or unreadable loads as a null image of size 0 x 0; stopping here
        // keeps the pixel reads below inside the image.
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        // A real render: opaque in the middle, transparent in the corner (the icon has rounded margins).
        EXPECT_EQ(icon.pixelColor(size / 2, size / 2).alpha(), 255) << size;
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << size;
    }
    const Outcome man = RunProgram(Tool("man"), {QStringLiteral("-l"), Path("share/man/man1/vantrel.1.gz")},
                                   {QStringLiteral("MANWIDTH=80")});
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_TRUE(man.out.startsWith("VANTREL(1)")) << man.err.toStdString();
}

TEST_F(Installed, MimeDatabaseKnowsSlideShowFiles) {
    QFile globs(Path("share/mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly)) << "the install did not refresh the MIME database";
    // Lines of globs2 have the form weight:type:pattern; starting the search at the first colon
    // leaves the weight open.
    EXPECT_TRUE(globs.readAll().contains(":application/x-vantrel-slideshow:*.vtl"));
    QFile type(Path("share/mime/application/x-vantrel-slideshow.xml"));
    ASSERT_TRUE(type.open(QIODevice::ReadOnly));
    EXPECT_TRUE(type.readAll().contains("<comment>Vantrel slide show</comment>"));
}

TEST_F(Installed, BinaryAnswersVersionAndHelp) {
    const Outcome version = RunProgram(Path("bin/vantrel"), {QStringLiteral("--version")}, {}, 20000);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, VersionText());
    // The line above only shows that program and test were built with the same text; this literal
    // pins the number and has to change with each new version.
    EXPECT_EQ(version.out, QStringLiteral("Vantrel 1.3.5\n"));

    const Outcome help = RunProgram(Path("bin/vantrel"), {QStringLiteral("--help")}, {}, 20000);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_EQ(help.out, UsageText());
}

// The program's modules lie where the installed program looks for them (its --help above names the
// newer types only when it found their decoders); a program without them answers all the same,
// those types left out.
TEST_F(Installed, ProgramFindsItsDecoderModulesAndGoesOnWithout) {
    QStringList modules{QStringLiteral("vantrel-sound.so")};
#ifdef VANTREL_HAVE_HEIF
    modules << QStringLiteral("vantrel-heif.so");
#endif
#ifdef VANTREL_HAVE_JXL
    modules << QStringLiteral("vantrel-jxl.so");
#endif
    for (const QString& module : modules)
        EXPECT_TRUE(QFileInfo(Path(QStringLiteral(VANTREL_MODULE_INSTALL_DIR "/") + module)).isFile())
            << qPrintable(module);

    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString program = alone.filePath(QStringLiteral("vantrel"));
    // QFile::copy takes the permissions along, so the copy can be run. It is the only file in its
    // directory, with no modules installed around it.
    ASSERT_TRUE(QFile::copy(Path("bin/vantrel"), program));
    const Outcome help = RunProgram(program, {QStringLiteral("--help")}, {}, 20000);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("JPEG")));
    for (const char* type : {"HEIC", "AVIF", "JPEG XL"}) EXPECT_FALSE(help.out.contains(QLatin1String(type))) << type;
#if defined(VANTREL_HAVE_HEIF) || defined(VANTREL_HAVE_JXL)
    EXPECT_TRUE(help.err.contains(QStringLiteral("not found"))) << help.err.toStdString();
#endif
}

}  // namespace
}  // namespace vantrel
