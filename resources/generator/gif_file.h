#pragma once

#include <QByteArray>

class QImage;

namespace vantrel::generator {

// A GIF89a file of the picture: one frame, a 256-entry global colour table (the picture's most frequent
// colours), LZW-compressed pixels. Qt reads GIF but does not write it.
QByteArray EncodeGif(const QImage& picture);

}  // namespace vantrel::generator
