/*
 * Opens and reads files after checking their kind and size. The check is made on the open
 * descriptor, so the file that was checked is the file that gets read, even if the name is
 * replaced meanwhile. Whole-file reading builds on that open and applies the limit a second time,
 * while the plain test by name opens nothing and holds just for that moment.
 */
#include "platform/regular_file.h"

#include "platform/file_name_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

RegularFileError OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return RegularFileError::CannotOpen;
    }
    // O_NOCTTY keeps a terminal named by the path from becoming the controlling one.
    const int fd = ::open(EncodeBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return RegularFileError::CannotOpen;
    struct stat info {};
    RegularFileError error = RegularFileError::None;
    if (::fstat(fd, &info) != 0) {
        error = RegularFileError::CannotOpen;
    } else if (!S_ISREG(info.st_mode)) {
        error = RegularFileError::NotRegular;
    } else if (info.st_size > maxBytes) {
        error = RegularFileError::TooLarge;
    }
    if (error == RegularFileError::None) {
        // Reads of a regular file never wait; blocking mode only keeps the reads plain.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // On success the QFile closes the descriptor; on failure it falls through to the close
        // below.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return error;
        error = RegularFileError::CannotOpen;
    }
    // Closing may overwrite errno, which callers need to explain CannotOpen.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return error;
}

bool IsRegularFile(const QString& path, qint64 maxBytes) {
    struct stat info {};
    return !path.isEmpty() && ::stat(EncodeBytes(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size <= maxBytes;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, RegularFileError* error) {
    QFile file;
    RegularFileError result = OpenRegularFile(file, path, maxBytes);
    std::optional<QByteArray> bytes;
    if (result == RegularFileError::None) {
        // Bounded again while reading: the file may grow after the check.
        QByteArray read;
        read.reserve(static_cast<qsizetype>(file.size()));
        constexpr qint64 Chunk = 1 << 20;
        while (read.size() <= maxBytes) {
            // Asks for at most one byte past the limit: with maxBytes 10, an eleventh byte proves
            // the file too large and ends the loop. An empty chunk means end or failure, told
            // apart by file.error() below.
            const QByteArray chunk = file.read(std::min(Chunk, maxBytes + 1 - read.size()));
            if (chunk.isEmpty()) break;
            read.append(chunk);
        }
        if (read.size() > maxBytes)
            result = RegularFileError::TooLarge;
        else if (file.error() != QFileDevice::NoError)
            result = RegularFileError::CannotOpen;
        else
            bytes = std::move(read);
    }
    if (error) *error = result;
    return bytes;
}

QString RegularFileErrorText(RegularFileError error, int savedErrno) {
    switch (error) {
        case RegularFileError::None: return QString();
        case RegularFileError::CannotOpen: return QString::fromLocal8Bit(std::strerror(savedErrno));
        case RegularFileError::NotRegular: return QStringLiteral("not a regular file");
        case RegularFileError::TooLarge: return QStringLiteral("file too large");
    }
    return QString();
}

}  // namespace vantrel
