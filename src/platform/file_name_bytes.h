#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vantrel {

// File names and stored captions are bytes on Linux, not always valid UTF-8. These two convert
// without loss: valid UTF-8 decodes as usual and every byte that is not part of a valid sequence
// becomes the lone surrogate U+DC80 + byte, which EncodeBytes turns back into that byte. So a name
// read from a folder opens again, and a caption read from a file is written back unchanged.
QString DecodeBytes(QByteArrayView bytes);
QByteArray EncodeBytes(QStringView text);

}  // namespace vantrel
