#include "engine/slide_show_file.h"

#include "engine/picture_list.h"
#include "platform/file_name_bytes.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstdio>

namespace vantrel {

namespace {

constexpr char Separator = '@';
// Lines are read in pieces of at most this many bytes, the terminator included.
constexpr int PieceBuffer = 1024;
// Records are collected and written in blocks of about this many bytes.
constexpr qsizetype WriteChunk = 64 * 1024;
// A show file larger than this is refused (millions of records fit well below it).
constexpr qint64 MaxShowFileBytes = qint64{256} << 20;

// Diagnostics go to the standard output; the user sees nothing.
void Report(const char* text, const QString& path) {
    std::fprintf(stdout, "%s%s\n", text, EncodeBytes(path).constData());
    std::fflush(stdout);
}

void AppendNumber(QByteArray& record, int value) {
    record.append(QByteArray::number(value));
    record.append(Separator);
}

void AppendText(QByteArray& record, const QByteArray& text) {
    record.append(text);
    record.append(Separator);
}

}  // namespace

bool CSlideShowFile::Write(const CPictureList& pictures, QString* reason) const {
    if (path.isEmpty()) return false;
    const auto fail = [&](const char* text, const QFileDevice& device) {
        Report(text, path);
        if (reason) *reason = device.errorString();
        return false;
    };

    // Written beside the target and moved over it only when complete. Unbuffered with our own
    // buffer, so that every short write is seen here (a buffered flush can drop one unnoticed).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail("Could not open/create the file ", file);
    QByteArray buffer;
    buffer.reserve(WriteChunk + 1024);
    QString writeError;
    const auto flush = [&] {
        const bool complete = file.write(buffer) == buffer.size();
        buffer.clear();
        if (!complete) {
            writeError = file.errorString();
            file.cancelWriting();  // the previous file stays
        }
        return complete;
    };
    bool complete = true;
    for (int index = 0; complete && index < pictures.Count(); ++index) {
        const CPictureItem& item = pictures.At(index);
        AppendText(buffer, EncodeBytes(item.path));
        AppendNumber(buffer, item.rotation);
        AppendNumber(buffer, item.order);
        AppendNumber(buffer, item.zoom);
        AppendNumber(buffer, item.panValid);
        AppendNumber(buffer, item.panRect.top);
        AppendNumber(buffer, item.panRect.left);
        AppendNumber(buffer, item.panRect.bottom);
        AppendNumber(buffer, item.panRect.right);
        AppendText(buffer, EncodeBytes(item.caption));
        AppendNumber(buffer, item.placement);
        buffer.append('\n');
        if (buffer.size() >= WriteChunk) complete = flush();
    }
    if (complete && !buffer.isEmpty()) flush();
    if (!file.commit()) {
        fail("Could not write the file ", file);
        if (reason && !writeError.isEmpty()) *reason = writeError;
        return false;
    }
    return true;
}

bool CSlideShowFile::Read(QStringList& lines) const {
    if (path.isEmpty()) return false;
    lines.clear();

    // Only a regular file of bounded size: a FIFO or device would block or never end.
    QFile file;
    if (OpenRegularFile(file, path, MaxShowFileBytes) != RegularFileError::None) {
        Report("Could not open the file ", path);
        return false;
    }
    std::array<char, PieceBuffer> buffer;
    for (;;) {
        // Like fgets: one line with its line end, or the first 1023 bytes of a longer one.
        const qint64 read = file.readLine(buffer.data(), PieceBuffer);
        if (read <= 0) break;
        // The piece is a C string: it ends at its first NUL byte.
        const auto length = static_cast<qsizetype>(qstrnlen(buffer.data(), static_cast<size_t>(read)));
        lines.append(DecodeBytes(QByteArrayView(buffer.data(), length).trimmed()));
    }
    return true;
}

namespace {
// Bounds of the stored numbers that grow or are subtracted: 2^26 pixels is far beyond any zoomed
// picture (the zoom's growth stops at 2^24 on each side), and leaves room for every sum of them.
constexpr int MaxStoredCoordinate = 1 << 26;
constexpr int MaxStoredZoom = 1 << 24;
// Each insertion of a picture moves the orders behind it up by one.
constexpr int MaxStoredOrder = 1 << 30;
}  // namespace

void ClampStoredAdjustments(CPictureItem& item) {
    item.rotation = item.rotation > 0 ? item.rotation % 4 : 0;
    item.order = std::clamp(item.order, -1, MaxStoredOrder);
    item.zoom = std::clamp(item.zoom, 0, MaxStoredZoom);
    item.panValid = item.panValid != 0 ? 1 : 0;
    for (int* edge : {&item.panRect.left, &item.panRect.top, &item.panRect.right, &item.panRect.bottom})
        *edge = std::clamp(*edge, -MaxStoredCoordinate, MaxStoredCoordinate);
}

}  // namespace vantrel
