/*
 * Implements the fixture shared by the loader tests, plus helpers that find and press the wait
 * dialog and build a JPEG with one Exif property. A test creates its files below the temporary
 * folder, queues the answer to the folder question and then starts a load. VisibleWaitDialog and
 * ClickCancel are for use inside the pump hook, while that load has its dialog on screen.
 */
#include "loader_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace vantrel::test {

LoaderFixture::LoaderFixture() {
    // Pictures come in loading order unless a test sorts, and the show is started only when asked.
    settings.SortType = 0;
    settings.AutoRunOnLoad = 0;
    show.SetRunning(false);
}

void LoaderFixture::AnswerFolder(const QString& folder) {
    services.prompts.dialogHandlers.push_back([folder](QDialog& dialog) {
        if (folder.isEmpty()) return int(QDialog::Rejected);
        qobject_cast<QFileDialog*>(&dialog)->selectFile(folder);
        return int(QDialog::Accepted);
    });
}

QString LoaderFixture::Picture(const QString& relative, int width, int height) {
    const QString path = dir.filePath(relative);
    // Creates the parent folders too, so a name such as a/b/deep.png works at once.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool written = (suffix == "png" || suffix == "jpg" || suffix == "bmp")
                             ? WritePicture(path, width, height)
                             : WriteBytes(path, QByteArray("not a picture"));
    // An empty path tells the caller that writing failed.
    return written ? path : QString();
}

QString LoaderFixture::Folder(const QString& relative) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(path);
    return path;
}

QStringList LoaderFixture::Names() const {
    QStringList names;
    for (int i = 0; i < show.Pictures().Count(); ++i) names << show.Pictures().At(i).name;
    return names;
}

CWaitDlg* VisibleWaitDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* wait = qobject_cast<CWaitDlg*>(widget); wait && wait->isVisible()) return wait;
    return nullptr;
}

void ClickCancel(CWaitDlg& wait) {
    auto* button = wait.findChild<QPushButton*>(QStringLiteral("cancel"));
    QTest::mouseClick(button, Qt::LeftButton);
}

namespace {
// Low byte first, as the II mark of the TIFF header demands: 0x010E is written as 0E 01.
void Put16(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}
void Put32(QByteArray& out, int value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}
}  // namespace

QByteArray ExifJpeg(int descriptionBytes) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg");

    // The explicit length keeps the zero byte, at which a plain C string would end.
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);  // first directory
    Put16(tiff, 1);  // one entry: ImageDescription, ASCII, stored after the directory (8 + 2 + 12 + 4)
    Put16(tiff, 0x010E);
    Put16(tiff, 2);
    Put32(tiff, descriptionBytes);
    Put32(tiff, 26);
    Put32(tiff, 0);  // no next directory
    // The declared count includes the closing zero: 1500 bytes are 1499 letters and the zero.
    tiff.append(QByteArray(descriptionBytes - 1, 'd'));
    tiff.append('\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is high byte first and counts its own two bytes. For 1500 the TIFF part
    // has 1526 bytes and the body 1532, so 1534 is written as 05 FE.
    app1.append(char((body.size() + 2) >> 8));
    app1.append(char((body.size() + 2) & 0xFF));
    // The segment goes directly behind the two-byte start marker.
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

}  // namespace vantrel::test
