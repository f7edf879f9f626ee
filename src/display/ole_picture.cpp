/*
 * Turns a picture file or a byte buffer into a QImage and writes that image out as a 24-bit
 * Windows bitmap. Loading runs from the opened file through LoadFromBuffer, which picks a decoder
 * by content and fills the picture with its natural size. Saving hands the held picture to
 * WriteWindowsBitmap, which emits the headers and then one packed row at a time. A load has to
 * succeed before a save writes anything, and a failed load leaves the picture null. File failures
 * are sorted into kinds, worded and shown through the prompts object.
 */
#include "display/ole_picture.h"

#include "display/decoders/orientation.h"
#include "display/decoders/picture_decoder.h"
#include "display/decoders/picture_format.h"
#include "display/decoders/render_limits.h"
#include "platform/prompts.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <new>

namespace vantrel {

namespace {

const QString ErrorCaption = QStringLiteral("COLEPicture Error");
const QString NoMemoryText = QStringLiteral("Can not allocate enough memory\t");

constexpr int kMaxMessageLength = 255;
constexpr quint32 kFileHeaderSize = 14;
constexpr quint32 kInfoHeaderSize = 40;
// 96 / 0.0254 = 3779.5, rounded up.
constexpr qint32 kPixelsPerMetre96Dpi = 3780;  // 96 dots per inch

// Moves the caller's cursor past what it wrote, so the order of the Put calls is the file layout.
// T is named at each call because it fixes the field width, and the bytes come out little-endian
// on any host.
template <typename T>
void Put(char*& out, T value) {
    qToLittleEndian(value, out);
    out += sizeof(T);
}

// One 32-bit row as blue, green, red bytes, transparency laid over white.
void PackRow(const QRgb* pixels, int width, QImage::Format format, char* out) {
    for (int x = 0; x < width; ++x, out += 3) {
        const QRgb p = pixels[x];
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        const int a = qAlpha(p);
        // Premultiplied colours already carry their alpha, so white only adds 255 - a: red 64 at
        // alpha 128 gives 64 + 127 = 191.
        if (format == QImage::Format_ARGB32_Premultiplied) {
            // Clamped: a premultiplied colour above its alpha is invalid, but may come from a file.
            r = std::min(255, r + 255 - a), g = std::min(255, g + 255 - a), b = std::min(255, b + 255 - a);
        } else if (format == QImage::Format_ARGB32 && a != 255) {
            // Plain alpha needs the full blend, and the 127 rounds to nearest: red 200 at alpha
            // 128 gives (25600 + 32385 + 127) / 255 = 227. Format_RGB32 reaches neither branch, so
            // its alpha byte is ignored.
            r = (r * a + 255 * (255 - a) + 127) / 255;
            g = (g * a + 255 * (255 - a) + 127) / 255;
            b = (b * a + 255 * (255 - a) + 127) / 255;
        }
        out[0] = static_cast<char>(b);
        out[1] = static_cast<char>(g);
        out[2] = static_cast<char>(r);
    }
}

}  // namespace

QString FileErrorText(FileErrorKind kind, const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    QString text;
    switch (kind) {
        case FileErrorKind::NotFound: text = QStringLiteral("%1 was not found.").arg(name); break;
        case FileErrorKind::BadPath: text = QStringLiteral("%1 contains an invalid path.").arg(name); break;
        case FileErrorKind::AccessDenied: text = QStringLiteral("Access to %1 was denied.").arg(name); break;
        case FileErrorKind::DiskFull: text = QStringLiteral("Disk full while accessing %1.").arg(name); break;
        case FileErrorKind::Generic:
            text = QStringLiteral("An unknown error occurred while accessing %1.").arg(name);
            break;
    }
    // The limit counts path and wording together, since the cut comes after the path is filled in.
    return text.left(kMaxMessageLength);
}

// The tests run from the folder inwards, and the first that explains the failure wins. DiskFull is
// not among the results, as nothing checked here reveals it; SaveAsBitmap detects that case from
// the write error.
FileErrorKind ClassifyFileError(const QString& path, bool forWriting) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (path.isEmpty() || !folder.isDir()) return FileErrorKind::BadPath;
    if (file.isDir()) return FileErrorKind::AccessDenied;
    if (!file.exists()) {
        if (!forWriting) return FileErrorKind::NotFound;
        return folder.isWritable() ? FileErrorKind::Generic : FileErrorKind::AccessDenied;
    }
    // Writing needs the folder writable even when the file exists, because the save creates a
    // temporary beside it and renames that over the old file.
    if (forWriting ? !file.isWritable() || !folder.isWritable() : !file.isReadable())
        return FileErrorKind::AccessDenied;
    return FileErrorKind::Generic;
}

bool WriteWindowsBitmap(const QImage& picture, QIODevice& device) {
    if (picture.isNull()) return false;
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    // Rounds the row up to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16, width 4
    // needs 12 and takes 12. The 64-bit arithmetic lets the size check below see the true total
    // before it is narrowed to the header fields.
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    const qint64 pixelBytes = stride * height;
    const qint64 fileSize = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    if (fileSize > std::numeric_limits<quint32>::max()) return false;

    // The Put calls below must fill exactly these 54 bytes, 14 and then 40, as the whole array is
    // written and the pixel offset is the same sum.
    char header[kFileHeaderSize + kInfoHeaderSize];
    char* out = header;
    Put<quint8>(out, 'B');
    Put<quint8>(out, 'M');
    Put<quint32>(out, static_cast<quint32>(fileSize));
    Put<quint32>(out, 0);  // two reserved words
    Put<quint32>(out, kFileHeaderSize + kInfoHeaderSize);
    Put<quint32>(out, kInfoHeaderSize);
    Put<qint32>(out, static_cast<qint32>(width));
    Put<qint32>(out, static_cast<qint32>(height));  // positive: bottom row first
    Put<quint16>(out, 1);                           // planes
    Put<quint16>(out, 24);                          // bits per pixel
    Put<quint32>(out, 0);                           // uncompressed
    Put<quint32>(out, static_cast<quint32>(pixelBytes));
    Put<qint32>(out, kPixelsPerMetre96Dpi);
    Put<qint32>(out, kPixelsPerMetre96Dpi);
    Put<quint32>(out, 0);  // colours used
    Put<quint32>(out, 0);  // important colours
    if (device.write(header, sizeof header) != static_cast<qint64>(sizeof header)) return false;

    // Decoders give 32-bit rows almost always; those are packed row by row without a full copy.
    const QImage::Format format = picture.format();
    const bool packed = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied;
    const QImage source = packed
                              ? picture
                              : picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                  : QImage::Format_RGB32);
    // A failed conversion yields a null image. By now the header has been written, so the caller
    // has to discard the output on false.
    if (source.isNull()) return false;
    QByteArray row(stride, '\0');  // the padding stays zero
    // Runs from the last scan line up, matching the positive height in the header. PackRow fills
    // only width * 3 bytes, so the one buffer can be reused without touching its padding.
    for (int y = source.height() - 1; y >= 0; --y) {
        PackRow(reinterpret_cast<const QRgb*>(source.constScanLine(y)), source.width(), source.format(), row.data());
        if (device.write(row) != stride) return false;
    }
    return true;
}

COLEPicture::COLEPicture(Prompts& prompts, QWidget* owner) : prompts(prompts), owner(owner) {}

COLEPicture::~COLEPicture() { Free(); }

// Leaves fileName alone, so the name of the last file outlives its picture.
void COLEPicture::Free() {
    picture = QImage();
    pixelHeight = 0;
    fileLength = 0;
    pixelWidth = 0;
}

void COLEPicture::ShowError(const QString& text) {
    prompts.MessageBox(owner, text, ErrorCaption, MessageButtons::Ok, MessageIcon::Error);
}

bool COLEPicture::Load(const QString& path) {
    // Clearing first means a load that fails at any later point cannot leave the previous picture
    // behind.
    Free();
    fileName = path;
    // Only a regular file is read: a FIFO or device would block or never end.
    QFile file;
    const RegularFileError refused = OpenRegularFile(file, path, MaxPictureFileBytes);
    if (refused == RegularFileError::CannotOpen) {
        ShowError(FileErrorText(ClassifyFileError(path, false), path));
        return false;
    }
    if (refused != RegularFileError::None) {
        ShowError(QStringLiteral("%1 was not read: %2.").arg(path, RegularFileErrorText(refused, 0)));
        return false;
    }
    const qint64 length = file.size();
    // Saturates instead of wrapping: 4294967296 bytes would be stored as 4294967295, not 0. The
    // length stays set even if decoding then fails.
    fileLength = static_cast<std::uint32_t>(std::min<qint64>(length, std::numeric_limits<std::uint32_t>::max()));
    try {
        const QByteArray bytes = file.readAll();
        // An empty or undecodable file shows no message; only the false result tells the caller.
        if (!bytes.isEmpty()) LoadFromBuffer(bytes);
    } catch (const std::bad_alloc&) {
        // LoadFromBuffer nulls the picture before decoding, so running out of memory there still
        // ends in false below.
        ShowError(NoMemoryText);
    }
    return !picture.isNull();
}

// Does not touch fileName or fileLength, and lets bad_alloc pass to the caller; Load catches it.
bool COLEPicture::LoadFromBuffer(const QByteArray& bytes) {
    picture = QImage();
    pixelWidth = 0;
    pixelHeight = 0;
    const PictureDecoder* decoder = UprightDecoder(bytes, DetectPictureFormat(bytes));
    if (!decoder) return false;
    const QSize natural = decoder->ReadSize(bytes);
    if (!natural.isValid() || natural.isEmpty()) return false;
    // Metafile frames are only numbers in a header: keep the raster within bounds.
    picture = decoder->Render(bytes, natural, ClampRenderSize(natural));
    if (picture.isNull()) return false;
    // Taken from the natural size, not from the raster, so they keep the picture's own size where
    // the render size was clamped. They are set only after a successful render and otherwise stay
    // 0.
    pixelWidth = natural.width();
    pixelHeight = natural.height();
    return true;
}

bool COLEPicture::SaveAsBitmap(const QString& path) {
    if (picture.isNull()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ShowError(FileErrorText(ClassifyFileError(path, true), path));
        return false;
    }
    bool written = false;
    try {
        written = WriteWindowsBitmap(picture, file);
    } catch (const std::bad_alloc&) {
        file.cancelWriting();
        ShowError(NoMemoryText);
        return false;
    }
    // commit runs only after a complete write; it is the step that replaces the target, and it can
    // itself fail.
    if (!written || !file.commit()) {
        // Read before cancelWriting, which puts its own error in place of this one.
        const bool full = file.error() == QFileDevice::ResourceError;
        file.cancelWriting();
        ShowError(FileErrorText(full ? FileErrorKind::DiskFull : FileErrorKind::Generic, path));
        return false;
    }
    return true;
}

}  // namespace vantrel
