#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace vantrel::generator {

// A demo picture as its file name tells it: "<motif>-<width>x<height>.<format>", for example
// "aurora-2400x1600.jpg".
struct DemoPicture {
    QString motif;
    int width = 0;
    int height = 0;
    QByteArray format;  // "jpg", "png", "bmp" or "gif"
};

// The picture a file name describes; nothing when the name does not follow the pattern or names an
// unknown motif or format.
std::optional<DemoPicture> ParseDemoName(const QString& fileName);

// Paints the motif at the picture's size, with a label naming the size.
QImage RenderDemo(const DemoPicture& demo);

// The file's bytes in the picture's format; empty when it cannot be encoded.
QByteArray EncodeDemo(const DemoPicture& demo, const QImage& image);

}  // namespace vantrel::generator
