/*
 * Puts test pictures and raw bytes on disk and reports failure through the result.
 */
#include "fixtures.h"

#include <QFile>
#include <QFileInfo>

namespace vantrel::test {

bool WritePicture(const QString& path, int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, QFileInfo(path).suffix().toLatin1().constData());
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // WriteOnly empties an existing file first; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace vantrel::test
