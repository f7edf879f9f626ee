#pragma once

class QCursor;

namespace vantrel {

// What the toolbar needs from the window it serves (the main window).
class AppBarNotifyTarget {
public:
    // A command of the toolbar: its code (AppBarCode) and value; called synchronously.
    virtual int OnAppBarCallback(int code, int value) = 0;
    // F1 on the toolbar: the about box, owned by the toolbar so that it stands above it.
    virtual void OnAboutKey() = 0;
    // The pointer moved over the toolbar: show it again if it was hidden for inactivity.
    virtual void ShowPointer() = 0;
    // The keyboard focus goes back to the target window.
    virtual void TakeFocus() = 0;
    // The toolbar's zoom mode changed the pointer; the picture shows the same one.
    virtual void SetZoomCursor(const QCursor& cursor) = 0;

protected:
    ~AppBarNotifyTarget() = default;
};

}  // namespace vantrel
