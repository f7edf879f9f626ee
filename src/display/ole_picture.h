#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

class QIODevice;
class QWidget;

namespace vantrel {

class Prompts;

// The ways opening or writing a file can fail, each with its own message text.
enum class FileErrorKind { Generic, NotFound, BadPath, AccessDenied, DiskFull };

// The message for a file error, in the file classes' usual wording ("<path> was not found."), cut
// to 255 characters.
QString FileErrorText(FileErrorKind kind, const QString& path);

// Why `path` could not be opened for reading (or, with forWriting, created), judged from what is on
// disk now.
FileErrorKind ClassifyFileError(const QString& path, bool forWriting);

// Writes `picture` as a Windows bitmap: BITMAPFILEHEADER, BITMAPINFOHEADER, 24 bits per pixel,
// bottom-up rows padded to 4 bytes, 96 dpi. Transparent parts are laid over white, since the format
// has no transparency every reader understands. False when the picture is null, too large for the
// format's 32-bit sizes, or the device refuses the bytes.
bool WriteWindowsBitmap(const QImage& picture, QIODevice& device);

// A picture file turned into a bitmap file: loads any picture the program reads and saves it, as
// stored (no quarter turn, zoom or caption), as a Windows bitmap. Messages go to `prompts` with the caption
// "COLEPicture Error". A stored orientation is applied, as on screen.
class COLEPicture {
public:
    COLEPicture(Prompts& prompts, QWidget* owner);
    ~COLEPicture();
    COLEPicture(const COLEPicture&) = delete;
    COLEPicture& operator=(const COLEPicture&) = delete;

    // Reads and decodes a picture file; false (with a message when it cannot be opened) when no
    // picture is held afterwards.
    bool Load(const QString& path);
    // Decodes a picture from bytes in memory; true when a picture is now held.
    bool LoadFromBuffer(const QByteArray& bytes);
    // Writes the held picture as a bitmap file through a temporary, so a failure leaves any file of
    // that name as it was. False, writing nothing, when no picture is held.
    bool SaveAsBitmap(const QString& path);
    // Releases the picture; the sizes and the length become 0.
    void Free();

    QString fileName;              // the file last loaded
    QImage picture;                // the decoded picture; null when none is held
    std::int32_t pixelHeight = 0;  // at 96 dots per inch
    std::uint32_t fileLength = 0;  // bytes of the file last loaded; 0 when it could not be opened
    std::int32_t pixelWidth = 0;   // at 96 dots per inch

private:
    void ShowError(const QString& text);

    Prompts& prompts;
    QWidget* owner;
};

}  // namespace vantrel
