/*
 * Sends one picture out of the viewer: into a bitmap file, onto the desktop as wallpaper or onto a
 * printed page. Saving and wallpaper load the entry's file afresh and write it as a bitmap, with a
 * message box on failure. Printing draws the image already held if there is one, reads the file
 * otherwise, and pauses a running show meanwhile.
 */
#include "display/picture_output.h"

#include "display/ole_picture.h"
#include "display/picture_painter.h"
#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "image/picture_image.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>

namespace vantrel {

namespace {

const QString SaveFailedText = QStringLiteral("Faild to save the picture!");
const QString WallpaperFailedText = QStringLiteral("Could not set the picture as wallpaper!");
const QString PrintJobName = QStringLiteral("VTL picture");
const QString WallpaperFileName = QStringLiteral("Vantrel.bmp");

}  // namespace

FileDialogRequest SaveAsBitmapRequest(const QString& picturePath) {
    const QFileInfo picture(picturePath);
    FileDialogRequest request;
    request.title = QStringLiteral("Save As Bitmap");
    request.filter = QStringLiteral("Bitmap (*.bmp);;All Files (*)");
    request.defaultSuffix = QStringLiteral("bmp");
    request.directory = picture.absolutePath();
    // Only the last suffix is replaced: "a.b.jpg" is offered as "a.b.bmp".
    request.fileName = picture.completeBaseName() + QStringLiteral(".bmp");
    request.confirmOverwrite = true;
    return request;
}

// Fits the picture to the page, enlarging or shrinking, and centres it. A 4000 x 3000 picture on a
// 4800 x 6800 area becomes 4800 x 3600 at left 0, top (6800 - 3600) / 2 = 1600. An empty size on
// either side gives an empty rectangle.
QRect PrintedPictureRect(QSize printableSize, QSize pictureSize) {
    if (printableSize.isEmpty() || pictureSize.isEmpty()) return QRect();
    const QSize fitted = pictureSize.scaled(printableSize, Qt::KeepAspectRatio);
    return QRect(QPoint((printableSize.width() - fitted.width()) / 2, (printableSize.height() - fitted.height()) / 2),
                 fitted);
}

CPictureOutput::CPictureOutput(Platform& platform, QWidget* parent) : platform(platform), parent(parent) {}

// Creates the folder when it is missing; an empty string tells the caller that there is no place
// to write.
QString CPictureOutput::WallpaperPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    return QDir(folder).filePath(WallpaperFileName);
}

// Without an entry or a chosen target it ends silently. The wait cursor starts after the dialog
// has closed, so it covers just the loading and writing.
void CPictureOutput::SaveAsBitmap(const CPictureItem* item) {
    if (!item) return;
    const std::optional<QString> target = platform.prompts.GetSaveFileName(parent, SaveAsBitmapRequest(item->path));
    if (!target) return;
    WaitCursor wait;
    COLEPicture picture(platform.prompts, parent);
    // A file that is not a picture leaves nothing to save, and nothing is written.
    if (!picture.Load(item->path) || !picture.SaveAsBitmap(*target))
        platform.prompts.MessageBox(parent, SaveFailedText, QString(), MessageButtons::Ok, MessageIcon::Warning);
    picture.Free();
}

void CPictureOutput::SetAsWallpaper(const CPictureItem* item) {
    if (!item) return;
    const QString target = WallpaperPath();
    if (target.isEmpty()) {
        platform.prompts.MessageBox(
            parent, WallpaperFailedText + QStringLiteral("\nThe folder for the wallpaper file cannot be created."),
            QString(), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    WaitCursor wait;
    COLEPicture picture(platform.prompts, parent);
    const bool written = picture.Load(item->path) && picture.SaveAsBitmap(target);
    picture.Free();
    // Only a freshly written file becomes the wallpaper: after a failed save the file of an earlier
    // call (or none) would be set instead of the picture asked for.
    if (!written || !platform.desktop.SetWallpaper(target))
        platform.prompts.MessageBox(parent, WallpaperFailedText, QString(), MessageButtons::Ok, MessageIcon::Warning);
}

// The show is stopped only once the printer is chosen and the painter has begun, so a cancelled
// dialog or a failed begin leaves it running.
void CPictureOutput::PrintPicture(CPictureItem* item, CSlideShow& show) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintJobName);
    printer.setFromTo(1, 1);  // one page, and the dialog offers no other
    if (!platform.prompts.ChoosePrinter(parent, printer)) return;
    // Set again after the dialog, so that the job carries this name whatever the dialog did to the
    // printer's settings.
    printer.setDocName(PrintJobName);
    QPainter painter;
    if (!painter.begin(&printer)) return;
    WaitCursor wait;
    // Remembered so that a show which was already stopped is not started by printing.
    const bool wasRunning = !show.IsShowStopped();
    show.StopShow();
    if (item) DrawOnPage(printer, painter, *item);
    if (wasRunning) show.StartShow();
    painter.end();
}

void CPictureOutput::DrawOnPage(QPrinter& printer, QPainter& painter, CPictureItem& item) {
    // Declared outside the branch below because the pointer may refer to it until the draw at the
    // end.
    CPictureImage fromFile;
    CPictureImage* picture = &item.image;
    if (!item.inMemory || !item.image.IsLoaded()) {
        // Not held: decoded from its file and turned as the screen shows it.
        item.LoadTurned(fromFile);
        picture = &fromFile;
    }
    if (!picture->IsLoaded()) return;
    // Only the size of this rectangle is used, since the painter's origin already lies at the top
    // left of the printable area.
    const QRect printable = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect target = PrintedPictureRect(printable.size(),
                                            QSize(static_cast<int>(picture->width), static_cast<int>(picture->height)));
    if (target.isEmpty()) return;
    // Right and bottom are exclusive edges, hence left + width; QRect's right() would be one pixel
    // less.
    picture->Draw(painter, target.left(), target.top(), target.left() + target.width(), target.top() + target.height());
}

}  // namespace vantrel
