#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace vantrel {

// The part of a picture of size `picture` that fills a screen of size `screen` when scaled with its
// proportions kept: the whole picture's width or height, centred; the rest is cut off.
QRect CoverSourceRect(QSize picture, QSize screen);

// Makes `picture` the background of the X11 root window of the display `displayName` (nullptr: the
// one in DISPLAY): a pixmap of the screen's size that outlives this connection, set as the
// window's background and announced in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that compositors and
// transparent terminals use it too. The pixmap of an earlier call is freed. False when there is no
// X11 display, its root visual is not 24-bit true colour, or the server refused a request.
bool SetRootWindowWallpaper(const QImage& picture, const char* displayName = nullptr);

}  // namespace vantrel
