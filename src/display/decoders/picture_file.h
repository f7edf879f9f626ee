#pragma once

#include "display/decoders/picture_failure.h"

#include <QByteArray>
#include <QString>

namespace vantrel {

// The most bytes of one picture file that are read and held: a gigabyte, and no more than half of
// what a decode may take now (DecodeMemoryBudget).
qint64 MaxHeldPictureBytes();

// Reads a picture file into `bytes`: only a regular file (a FIFO or a device is refused without
// being waited on), only as many bytes as its format can use (a bitmap ends where the rows its
// header tells of end, a PNG file with its end chunk; other formats use the whole file), and
// nothing when that is more than MaxHeldPictureBytes. None on success; Unreadable, NotAPicture or
// TooLarge otherwise, with `bytes` empty. A file that shrinks while it is read gives what it had.
PictureFailure ReadPictureFile(const QString& path, QByteArray& bytes);

}  // namespace vantrel
