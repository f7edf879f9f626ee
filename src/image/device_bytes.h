#pragma once

#include <QByteArray>

class QIODevice;

namespace vantrel {

// The device's remaining bytes in a block of exactly their size. QIODevice::readAll grows its
// buffer by doubling as it reads, so a picture held in memory would keep up to twice its bytes of
// address space; a device of known size is read straight into a block of that size instead.
// A device that shrank while being read gives what it had; a sequential one is read to its end.
QByteArray ReadRemainingBytes(QIODevice& device);

}  // namespace vantrel
