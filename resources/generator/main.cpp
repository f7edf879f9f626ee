// Makes the program's generated resources: the six slide sounds, the start picture and the demo
// pictures. Usage:
//   resource_generator <resource-dir> <version> <program-icon.svg> [<demo-file>...]
// writes <resource-dir>/WAVE/<id>.wav and <resource-dir>/JPG/171.jpg, and every demo file named
// "<motif>-<width>x<height>.<format>". Exits non-zero when anything cannot be made or written.

#include "demo_pictures.h"
#include "slide_sounds.h"
#include "start_picture.h"
#include "wave_file.h"

#include "platform/resource_ids.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

// Empty bytes count as a failure, which is how an encoder that returns nothing gets reported.
// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves an existing file as it was.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Returns false in every case, so that callers can report and fail in one return statement.
bool Fail(const QString& what) {
    std::fprintf(stderr, "resource_generator: cannot make %s\n", qPrintable(what));
    return false;
}

bool MakeSounds(const QString& dir) {
    for (int id : vantrel::SlideSoundIds) {
        const QString path = QStringLiteral("%1/WAVE/%2.wav").arg(dir).arg(id);
        const auto samples = vantrel::generator::MakeSlideSound(id);
        if (!WriteFile(path, vantrel::generator::EncodeWave(samples, vantrel::generator::SlideSoundRate)))
            return Fail(path);
    }
    return true;
}

bool MakeStartPicture(const QString& dir, const QString& version, const QString& icon) {
    const QString path = QStringLiteral("%1/JPG/%2.jpg").arg(dir).arg(vantrel::StartPictureId);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage picture = vantrel::generator::MakeStartPicture(version, icon);
    if (!picture.save(&buffer, "JPG", 95) || !WriteFile(path, bytes)) return Fail(path);
    return true;
}

bool MakeDemo(const QString& path) {
    // Only the last part of the path has to follow the naming pattern. The file is written to the
    // path as given, not below the resource directory.
    const auto demo = vantrel::generator::ParseDemoName(QFileInfo(path).fileName());
    if (!demo) return Fail(path + " (unknown demo name)");
    const QImage image = vantrel::generator::RenderDemo(*demo);
    if (!WriteFile(path, vantrel::generator::EncodeDemo(*demo, image))) return Fail(path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before any text is drawn, and arguments() below depends on it too.
    QGuiApplication app(argc, argv);  // fonts for the texts on the pictures
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: resource_generator <resource-dir> <version> <program-icon.svg> [<demo-file>...]\n");
        return 2;
    }
    // The first failure stops the run with exit code 1, and files already written stay in place.
    // Exit code 2 is kept for missing arguments. Demo files start at index 4, after the program
    // name and the three required arguments.
    bool ok = MakeSounds(args[1]) && MakeStartPicture(args[1], args[2], args[3]);
    for (qsizetype i = 4; ok && i < args.size(); ++i) ok = MakeDemo(args[i]);
    return ok ? 0 : 1;
}
