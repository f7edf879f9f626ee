/*
 * Reads what is left of a device into one block, or through readAll when the remaining size is
 * unknown, zero or very large.
 */
#include "image/device_bytes.h"

#include <QIODevice>

#include <limits>

namespace vantrel {

QByteArray ReadRemainingBytes(QIODevice& device) {
    const qint64 rest = device.isSequential() ? 0 : device.size() - device.pos();
    if (rest <= 0 || rest >= std::numeric_limits<qsizetype>::max() / 2) {
        QByteArray bytes = device.readAll();
        bytes.squeeze();
        return bytes;
    }
    QByteArray bytes(static_cast<qsizetype>(rest), Qt::Uninitialized);
    qint64 got = 0;
    while (got < rest) {
        const qint64 read = device.read(bytes.data() + got, rest - got);
        // The end of the data (0) and an error (-1) both end the loop; what came before is kept.
        if (read <= 0) break;
        got += read;
    }
    if (got < rest) {
        bytes.truncate(static_cast<qsizetype>(got));
        bytes.squeeze();
    }
    return bytes;
}

}  // namespace vantrel
