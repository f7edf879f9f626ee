/*
 * Picks the screen for the show: a valid setting wins, then the screen under the pointer, then the
 * primary one.
 */
#include "platform/show_screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace vantrel {

int ChooseShowScreen(const QPoint& pointer, int setting, const QList<QRect>& screens, int primary) {
    const int count = static_cast<int>(screens.size());
    if (count == 0) return -1;
    // The setting counts from 1, so 2 means index 1; 0 or a number beyond the list leaves the
    // choice to the pointer.
    if (setting >= 1 && setting <= count) return setting - 1;
    for (int i = 0; i < count; ++i)
        if (screens[i].contains(pointer)) return i;
    return primary >= 0 && primary < count ? primary : 0;
}

QScreen* ShowScreen(const QPoint& pointer, int setting) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> rects;
    // Same order as screens, so the chosen index fits both lists.
    for (const QScreen* screen : screens) rects.append(screen->geometry());
    const int chosen =
        ChooseShowScreen(pointer, setting, rects, static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen())));
    return chosen < 0 ? nullptr : screens[chosen];
}

}  // namespace vantrel
