#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace vantrel {

// The most a picture file read whole may hold.
constexpr qint64 MaxPictureFileBytes = qint64{1} << 30;

// The most a sound file may hold.
constexpr qint64 MaxSoundFileBytes = qint64{64} << 20;

// Why a file was not opened for reading.
enum class RegularFileError {
    None,
    CannotOpen,  // missing, no permission, ...: errno says which
    NotRegular,  // a folder, FIFO, socket or device
    TooLarge,    // larger than the caller's limit
};

// Opens `path` (its bytes, see EncodeBytes) for reading only when it is a regular file of at most
// `maxBytes` bytes. The open never blocks: it is made with O_NONBLOCK, so a FIFO without a writer
// or a device cannot hang the caller, and the kind is then checked on the open descriptor. On
// success `file` is open on that descriptor and owns it.
RegularFileError OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes);

// True when `path` names a regular file of at most `maxBytes` bytes (following links).
bool IsRegularFile(const QString& path, qint64 maxBytes);

// The whole file, when OpenRegularFile accepts it and it reads completely.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, RegularFileError* error = nullptr);

// A short English reason for a refusal, for messages ("not a regular file", "too large", ...).
QString RegularFileErrorText(RegularFileError error, int savedErrno);

}  // namespace vantrel
