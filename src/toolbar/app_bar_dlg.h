#pragma once

#include "platform/app_bar_shell.h"
#include "platform/platform.h"
#include "toolbar/app_bar.h"
#include "toolbar/wheel_notches.h"

#include <QCursor>
#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace vantrel {

class AppBarNotifyTarget;
class CIconButton;
class CNumEdit;
class CNumSpinCtrl;
struct AppBarControlRow;

// The docked toolbar: the program's main commands as flat icon buttons, the slide interval with
// its arrows, a status text and the progress of the current picture, docked across the top of the
// screen as an app bar. It does no slide show work: every command goes to its notify target (the
// main window), which drives it back through the operations below.
class CAppBarDlg : public QWidget {
    Q_OBJECT

public:
    // Control ids.
    enum ControlId : int {
        IDC_EXIT = 1001,
        IDC_RUN = 1002,
        IDC_STOP = 1003,
        IDC_PREVIOUS = 1004,
        IDC_OPTIONS = 1005,
        IDC_NEXT = 1006,
        IDC_SPEED = 1007,
        IDC_SPEED_SPIN = 1008,
        IDC_LOAD = 1010,
        IDC_ROTATE = 1011,
        IDC_STATUS = 1012,
        IDC_PROGRESS = 1013,
        IDC_VIEW = 1014,
        IDC_FIND = 1015,
        IDC_AUTOHIDE = 1016,
        IDC_ZOOM = 1017,
    };
    // The window's template size and its docked thickness, in dialog units.
    static constexpr int kTemplateWidthUnits = 551;
    static constexpr int kTemplateHeightUnits = 14;
    static constexpr int kDockHeightUnits = 14;
    static constexpr int kDockWidthUnits = 60;
    // The speed field's range and first value, in seconds.
    static constexpr int kSpeedMin = 0;
    static constexpr int kSpeedMax = 100;
    static constexpr int kSpeedInitial = 3;

    // Builds the controls, registers the app bar, docks at the top edge and shows the window. With
    // an owner (the main window, shown already) the bar is its transient, so a window manager
    // keeps the bar above it even where it lifts an owner that covers the screen above docks.
    CAppBarDlg(Platform& platform, AppBarShell& shell, QWidget* owner = nullptr);
    // Gives the docked strip back to the shell.
    ~CAppBarDlg() override;

    // Where commands go; the value is sent with the buttons' commands.
    void SetNotifyTarget(AppBarNotifyTarget* target, int lParam = 0);
    // Replaces the status text (kept for RestoreStatusText) or appends to it.
    void SetStatusText(const QString& text, bool append = false);
    void RestoreStatusText();
    void SetRunState(bool running);
    // Switches auto-hide and reports the result to the target; the flag follows what the app bar
    // managed (an edge that has another auto-hide bar keeps the bar docked). The new flag.
    bool SetAutoHide(bool on);
    bool GetAutoHide() const { return autoHide; }
    // The progress bar runs from 0 to n (held to 16 bits) in steps of 1, from 0.
    void SetProgressRange(int n);
    // One step; past the end it starts again from 0.
    void StepProgress();
    // Shows the interval; values below 1 show as 1.
    void SetSpeedText(int seconds);
    void Unhide();
    void Hide();
    // The shell's screen changed: the bar docks on the new one.
    void FollowScreen();
    // The picture view on/off (the view button and Escape).
    void TogglePictureView();
    // Puts the bar back above its owner after the owner was shown, activated or restacked.
    void StayAbove();
    // The bar takes the keyboard (the picture view is off, so the main window cannot).
    void TakeKeyboard();

    void LayoutStatusAndProgress();
    // The keyboard focus goes back to the target; an auto-hide bar slides away.
    void ReturnFocus();

    // The rectangle the docked bar owns, in screen coordinates; the main window starts below it.
    QRect DockedRect() const { return appBar ? appBar->SavedRect() : QRect(); }
    int DockedHeight() const { return DockedRect().height(); }

    // Handlers of the window's timers (CAppBar::TIMER_*), activation, and pointer movement.
    void OnTimer(int id);
    void OnActivate(bool active);
    void OnPointerMove();
    // The key map; true when the key was consumed.
    bool PreTranslateKey(const QKeyEvent& event);

    CAppBar* AppBar() const { return appBar.get(); }
    QWidget* Control(int id) const { return controls.value(id); }
    int ProgressPos() const { return progressPos; }
    int ProgressMax() const { return progressMax; }

    QString statusText;
    QString speedText;
    QString savedStatusText;
    bool zoomMode = false;
    bool running = false;
    bool viewOff = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void OnCreate();
    void OnInitDialog();
    void OnButton(const AppBarControlRow& row);
    void OnSpeedChange();
    void OnZoom();
    void OnSize();
    void OnMove();
    void StepSpeed(int delta);
    // Sends a command to the target; false when the toolbar did not survive it.
    bool Notify(int code, int value);
    // Dialog text exchange: controls from the fields, fields from the controls.
    void WriteTexts();
    void ReadTexts();
    void ShowProgress();
    const QCursor& ZoomCursor();

    Platform& platform;
    AppBarShell& shell;
    std::unique_ptr<CAppBar> appBar;
    AppBarNotifyTarget* notifyTarget = nullptr;
    int notifyLParam = 0;
    bool autoHide = false;
    bool onTop = true;
    bool positioning = false;  // inside the size or move handling

    QHash<int, QWidget*> controls;
    CNumEdit* speedEdit = nullptr;
    CNumSpinCtrl* speedSpin = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    int progressMax = 0;
    int progressPos = 0;
    WheelNotches wheel;
    std::optional<QCursor> zoomCursor;
};

}  // namespace vantrel
