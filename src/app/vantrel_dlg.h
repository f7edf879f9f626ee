#pragma once

#include "acquisition/event_pump.h"
#include "acquisition/loader_host.h"
#include "acquisition/picture_loader.h"
#include "app/command_dispatcher.h"
#include "display/animation_player.h"
#include "display/cross_fade.h"
#include "display/picture_output.h"
#include "display/picture_view.h"
#include "engine/slide_show.h"
#include "image/picture_image.h"
#include "persistence/vantrel_settings.h"
#include "platform/app_bar_shell.h"
#include "platform/platform.h"
#include "toolbar/app_bar_dlg.h"
#include "toolbar/app_bar_notify_target.h"
#include "toolbar/wheel_notches.h"

#include <QBasicTimer>
#include <QColor>
#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>

class QEventLoop;

namespace vantrel {

// The main window: a borderless window over the whole screen that shows the slide show. It is the
// composition root and the event router: it owns the settings, the slide show, the start picture
// and the slide timer, and hands every key, wheel turn, click, menu entry and toolbar notification
// to its command dispatcher as one command, whose action it runs (RunCommand).
class CVantrelDlg : public QWidget,
                    public AppBarNotifyTarget,
                    private SlideShowHost,
                    private PicturePainterHost,
                    private LoaderHost,
                    private CommandTarget {
    Q_OBJECT

public:
    static constexpr int TIMER_SLIDE = 1;
    static constexpr int SlideTimerPeriodMs = 1000;
    static constexpr unsigned WM_OPEN_HANDOFF = 1125;
    static constexpr int StartPictureId = 171;
    static constexpr int ProgramIconId = 128;

    CVantrelDlg(Platform& platform, QStringList arguments);
    // Shutdown part two: frees the start picture, shows the taskbar, stores the settings, frees the
    // pictures.
    ~CVantrelDlg() override;

    // The start-up sequence; true.
    bool OnInitDialog();
    // Runs until the window ends (ConfirmExit, ConfirmQuit, a termination signal); the end result.
    int DoModal();
    bool IsEnded() const { return ended; }
    // Shutdown part one: shows the taskbar and destroys the toolbar.
    void DestroyWindow();

    // The hand-off receiver: a second launch passed a slide show path, or "" to ask for a folder.
    void OnOpenHandoff(const QString& path);
    // The same for a second launch's pictures and folders (or none, to ask for a folder): they
    // load as this window's command line would.
    void OnOpenPaths(const QStringList& paths);
    void BringToFront();
    void HideTaskbar();
    void ShowTaskbar();
    // The exit questions: Alt+F4 / close, and the exit command.
    void ConfirmExit();
    void ConfirmQuit();
    // Ends the window as a normal end of the program (a termination signal).
    void EndDialog(int result);

    // A command of the toolbar (its code and value) through the dispatcher; the result is the
    // command's (1 for a code that names none).
    int OnAppBarCallback(int code, int value) override;

    // The context menu at a screen point, and the command of one of its entries.
    void ShowContextMenu(const QPoint& globalPos);
    void OnContextCommand(int id);
    // The caption of the current picture (the command of E).
    void SetPictureText();

    // The timer handler, by its timer id.
    void OnTimer(int id);
    // The slide timer's tick without the message pump before it.
    void OnSlideTick();

    CVantrelSettings settings;
    CSlideShow slideShow;
    CPictureImage startImage;
    QColor bkBrush = Qt::black;  // background of the picture area

    std::int32_t inactiveSeconds = 0;
    bool pointerHidden = false;
    bool dragging = false;
    QPoint dragStart;
    QPoint dragPoint;
    QRect clientRect;
    // Paints the picture area; its `painting` flag is the window's.
    CPictureView pictureView;
    // Fills and empties the picture list.
    CPictureLoader loader;
    // Saves, prints and sets the current picture as wallpaper.
    CPictureOutput output;
    // The cross-fade between pictures.
    CCrossFade crossFade{[this] { update(); }};
    // Plays the animated picture on screen.
    CAnimationPlayer animation{[this] { UpdateAnimationFrame(); }};

    // The docked toolbar (created at start-up), docked through the platform's bar service.
    std::unique_ptr<CAppBarDlg> toolbar;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // SlideShowHost: forwarded to the toolbar.
    void SetRunState(bool running) override;
    void SetProgressRange(int seconds) override;
    void StepProgress() override;
    void SetStatusText(const QString& text, bool append = false) override;
    void SetSpeedText(int seconds) override;
    void InvalidatePicture() override;
    // Also LoaderHost's.
    void PumpMessages() override;

    // The toolbar's picture-view toggle and its state.
    bool IsViewOff();
    void ToggleView();
    // Asks for a folder and loads it.
    void LoadPicturesFromFolder();

    // LoaderHost.
    QWidget* OwnerWindow() override;
    void SetPainting(bool painting) override;

    // AppBarNotifyTarget (the rest of it is OnAppBarCallback and ShowPointer).
    void OnAboutKey() override;
    void TakeFocus() override;
    void SetZoomCursor(const QCursor& cursor) override;

    // PicturePainterHost.
    bool HasToolbar() override;
    bool ToolbarAutoHide() override;
    int ToolbarHeight() override;
    void RestoreStatusText() override;
    void PlaySlideSound() override;
    void InvalidateWindow() override;

    // Start-up steps that belong to other subsystems.
    void CreateToolbar();
    void LoadInitialContent();
    void LoadSlideShowFile(const QString& path);
    void OpenSlideShow();
    void LoadPictureList(const QStringList& paths);
    void SaveSlideShow();
    // True when the options were confirmed.
    bool ShowOptions();
    // The caption dialog for one picture; what it leaves to repaint.
    Repaint EditCaption(CPictureItem& item);
    // The caption dialog for the picture on screen, with the show stopped meanwhile.
    Repaint CaptionPicture();
    void FindAndLoadPictures();
    void ClearSlideShow();
    void SetAsWallpaper();
    void SaveAsBitmap();
    void PrintPicture();
    void SetToolbarAutoHide(bool on);
    // Puts the window and the docked bar on the screen the show uses (ShowScreen), when they are
    // not there yet: at start, after the options and when screens come, go or change.
    void PlaceOnShowScreen();
    void WatchScreens();
    // The docked bar back above this window (after it was shown, activated or restacked).
    void KeepToolbarAbove();
    void UnhideToolbar();

    // The list index of the picture that commands act on; -1 when none is shown.
    int CommandPictureIndex();
    CPictureItem* CommandPicture();
    // The toolbar's view toggle when the picture view is off.
    void ViewOnIfOff();
    // The run command: the view on, a folder asked for when the list is empty, then the show.
    void RunShow();
    // A step of the show: the view on, pending events dispatched, then the step under the wait
    // cursor; false (nothing done) with an empty list.
    bool StepShow(bool (CSlideShow::*step)());
    // Runs a dialog command with the show stopped, and restarts the show when it ran.
    template <typename Command>
    void WithShowStopped(Command command);
    // The toolbar's zoom mode.
    bool ZoomMode() const;
    void ShowAboutBox(QWidget* owner);
    // Turns the picture on screen by quarter turns clockwise.
    CommandResult TurnPicture(int quarterTurns);
    // A zoom command on the picture on screen.
    CommandResult ZoomPicture(Command command);

public:
    // Where the picture is laid out (K), in window coordinates: the window covers the whole screen,
    // and the picture area is the screen less the docked bar's strip.
    QRect PictureArea() const;

private:
    // The window as the next paint sees it, without the paint's region; its client is the picture
    // area, in the area's own coordinates.
    PaintFrame CurrentFrame() const;
    // Runs a move to another picture (a step or a timed advance), which may cross-fade.
    template <typename Move>
    auto AsStep(Move move);
    // Whether changes of picture cross-fade (TransitionMs is not 0).
    bool FadesOn() const;
    // Starts or stops the animation player for the picture last painted.
    void SyncAnimation();
    void UpdateAnimationFrame();
    bool animationSyncDue = false;
    bool animationRepaintDue = false;  // the next paint shows another frame of the same picture

    void ShowPointer() override;
    void CheckPointerHide();
    int ShowCursor(bool show);

    Platform& platform;
    QStringList arguments;
    // Where the pointer was at start: the screen there is the show's unless the settings name one.
    QPoint startPointer;
    QBasicTimer slideTimer;
    QEventLoop* modalLoop = nullptr;
    bool ended = false;
    int endResult = 0;
    bool destroyed = false;
    int cursorDisplayCount = 0;  // below 0: the pointer is hidden over the window
    QCursor pictureCursor;       // the pointer over the picture while it shows (the zoom cursor in zoom mode)
    WheelNotches wheel;
    // With cross-fades on, paints draw into this frame and the window shows it (with the leaving
    // frame over it while a fade runs), so the frame on screen is at hand when the picture changes.
    QImage frameBuffer;
    bool stepping = false;  // a step or a timed advance is changing the picture
    bool fadeCut = false;   // a key ended a fade: its own step shows at once
    // PumpMessages: loads call it at every directory entry, so it dispatches at most every few
    // milliseconds (always at the first call of a piece of work).
    EventPump pump;
    // Work that pumps events (start-up, commands, hand-offs) can be entered by a hand-off from
    // another launch; those wait here and run, newest last, once the work is over.
    int busyDepth = 0;
    std::deque<std::function<void()>> pendingWork;
    class BusyScope;
    // Runs `work` now, or once the window is free when it is busy.
    void RunWhenFree(std::function<void()> work);
    // A load (or the find search) runs and pumps events: the commands that reach the window
    // meanwhile (toolbar, keys, menu entries, drops, closing) wait and run, in order, once the
    // window is free, so no command starts inside the load.
    int loadDepth = 0;
    class LoadScope;
    void RunPendingWork();
    // The first launch's arguments, or a second launch's: a slide show, or pictures and folders.
    void LoadArguments(const QStringList& paths);

    // CommandTarget: the dispatcher's share of the window.
    // True when `command` was kept for later because a load runs.
    bool DeferDuringLoad(std::function<void()> command) override;
    bool StillApplies(Command command) override;
    void EnterBusy() override;
    void LeaveBusy() override;
    // The action of every command, keys', menu's and toolbar's alike.
    CommandResult RunCommand(Command command, int argument) override;
    void ApplyRepaint(const Repaint& repaint) override;
    void ReportUnexpectedError() override;
    // Every command goes through it.
    CCommandDispatcher dispatcher{*this};
};

}  // namespace vantrel
