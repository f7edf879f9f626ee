#pragma once

#include <QString>

class QWidget;

namespace vantrel {

// What the picture loader needs of the window around it. The signatures of the status text, the
// repaint and the pump match those of the slide show's host, so one window implements both.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;
    // The window that owns the loader's dialogs; disabled while the wait dialog exists.
    virtual QWidget* OwnerWindow() = 0;
    // The toolbar's status text.
    virtual void SetStatusText(const QString& text, bool append = false) = 0;
    // Repaint the whole picture area (with erase).
    virtual void InvalidatePicture() = 0;
    // Dispatch pending events, so the window stays alive during long work.
    virtual void PumpMessages() = 0;
    // The window's painting flag: while set, erasing the background asks for no further repaint.
    virtual void SetPainting(bool painting) = 0;
};

}  // namespace vantrel
