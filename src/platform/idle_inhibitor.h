#pragma once

#include <QString>

namespace vantrel {

// Keeps the screen saver and the screen blanking away while the slide show runs, since a running
// show has no keyboard or mouse input to do it.
class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;

    // Asks the desktop not to blank the screen, giving the reason it may show the user. A second
    // call while inhibited does nothing.
    virtual void Inhibit(const QString& reason) = 0;
    // Ends the request; does nothing when nothing is inhibited.
    virtual void Release() = 0;
    // Called on each new slide: where the desktop offers no way to inhibit, this counts as
    // activity and restarts the screen saver's idle time. Does nothing while not inhibited.
    virtual void Poke() = 0;
};

}  // namespace vantrel
