#pragma once

#include "platform/prompts.h"

#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

namespace vantrel {

struct CPictureItem;
class CSlideShow;
struct Platform;

// The save-file question of "Save As Bitmap...": the picture's title with ".bmp", in its folder.
FileDialogRequest SaveAsBitmapRequest(const QString& picturePath);

// Where a picture of `pictureSize` (already turned) goes on a printed page, in the painter's
// coordinates (origin at the printable area's corner): as large as fits in the printable area
// with its aspect ratio kept, centred in it.
QRect PrintedPictureRect(QSize printableSize, QSize pictureSize);

// The three commands that send the current picture out of the program. Each takes the current
// entry, or nullptr when no picture is current.
class CPictureOutput {
public:
    CPictureOutput(Platform& platform, QWidget* parent);

    // "Save As Bitmap...": asks for a file name and writes the picture file, as stored, as a bitmap.
    void SaveAsBitmap(const CPictureItem* item);
    // "Set as Desktop Wallpaper": writes the picture as WallpaperPath() and makes that the
    // wallpaper. The caller stops the show around it.
    void SetAsWallpaper(const CPictureItem* item);
    // "Print picture": one page named "VTL picture"; with no entry the page stays empty. The show
    // stops while the page is drawn and runs again afterwards when it ran.
    void PrintPicture(CPictureItem* item, CSlideShow& show);

    // The wallpaper copy, "Vantrel.bmp" in the per-user data folder (made when missing); empty when
    // the folder cannot be made.
    static QString WallpaperPath();

private:
    void DrawOnPage(QPrinter& printer, QPainter& painter, CPictureItem& item);

    Platform& platform;
    QWidget* parent;
};

}  // namespace vantrel
