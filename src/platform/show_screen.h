#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QScreen;

namespace vantrel {

// The largest screen number the ShowScreen setting names.
constexpr int kMaxShowScreen = 16;

// The screen the show uses, as an index into `screens` (their geometries, in the desktop's order):
// `setting` 1..n names screen n; 0, or a number whose screen is not there (unplugged), takes the
// screen under `pointer`, and the primary screen when the pointer is on none. -1 when there are no
// screens.
int ChooseShowScreen(const QPoint& pointer, int setting, const QList<QRect>& screens, int primary);

// The same over the application's screens; none when it has none.
QScreen* ShowScreen(const QPoint& pointer, int setting);

}  // namespace vantrel
