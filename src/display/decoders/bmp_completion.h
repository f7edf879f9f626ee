#pragma once

#include <QByteArray>

namespace vantrel {

// Qt's BMP reader stops at the end of a cut-off file of uncompressed rows and reports success,
// leaving the rows it never read as whatever memory held before: they would reach the screen,
// a saved bitmap or the wallpaper. This gives the bytes of such a file completed with zero bytes
// to the size its header promises (missing rows read as black); the bytes themselves otherwise,
// and also when the header promises more than a picture may take.
QByteArray CompleteCutBmp(const QByteArray& bytes);

// Qt's BMP reader knows the 12, 40, 108 and 124-byte headers only. A bitmap with a 52 or 56-byte
// header (the 40-byte one followed by the colour masks, the alpha one in the longer form, as some
// writers store 32-bit pictures) comes back as the same bitmap with a 108-byte header: the masks
// where that header has them, its colour space fields zero. Any other bytes come back as they are.
QByteArray WithReadableBmpHeader(const QByteArray& bytes);

// True for a bitmap whose compression is none that the reader knows (rows as they are, bit fields,
// run lengths): embedded JPEG or PNG, or an unknown code.
bool HasUnknownBmpCompression(const QByteArray& bytes);

}  // namespace vantrel
