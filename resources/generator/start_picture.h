#pragma once

#include <QImage>
#include <QString>

namespace vantrel::generator {

// The start picture: the program's icon, its name and "Version <version>" on a white ground, at the
// start picture's size. `iconSvg` is the program icon's file; without it the text stands alone.
QImage MakeStartPicture(const QString& version, const QString& iconSvg);

}  // namespace vantrel::generator
