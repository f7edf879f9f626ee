#pragma once

#include <QByteArray>

namespace vantrel {

// Qt's BMP reader stops at the end of a cut-off file of uncompressed rows and reports success,
// leaving the rows it never read as whatever memory held before: they would reach the screen,
// a saved bitmap or the wallpaper. This gives the bytes of such a file completed with zero bytes
// to the size its header promises (missing rows read as black); the bytes themselves otherwise,
// and also when the header promises more than a picture may take.
QByteArray CompleteCutBmp(const QByteArray& bytes);

}  // namespace vantrel
