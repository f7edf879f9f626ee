/*
 * Builds the toolbar window from a table of controls and turns clicks, keys, wheel turns and speed
 * changes into command codes for the notify target. Buttons go through OnButton and keys through
 * PreTranslateKey; commands leave by Notify, whose receiver may destroy the toolbar, so code that
 * touches members afterwards checks for that first. The target drives the bar back through the
 * setters, and WriteTexts copies the text fields to the controls. CAppBar does the docking and
 * sliding, while the handlers here decide when; the positioning flag keeps the dock's own moves
 * from docking again.
 */
#include "toolbar/app_bar_dlg.h"

#include "platform/dialog_units.h"
#include "platform/resource_ids.h"
#include "toolbar/app_bar_codes.h"
#include "toolbar/app_bar_notify_target.h"
#include "widgets/hover_color.h"
#include "widgets/icon_button.h"
#include "widgets/num_edit.h"
#include "widgets/num_spin_ctrl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QSvgRenderer>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace vantrel {

// One control of the toolbar's template, in tab order; positions in dialog units.
struct AppBarControlRow {
    enum class Kind { Button, SpeedEdit, SpeedSpin, Status, Progress };
    // Command sends the row's code to the target; the other actions are carried out by toolbar
    // methods that OnButton picks.
    enum class Action { None, Command, PictureView, Zoom, AutoHide };

    int id;
    Kind kind;
    int x, y, width, height;
    // Among the buttons, only the picture view and auto-hide rows leave normalIcon at 0. Their
    // icon shows a state and is replaced later by SetRunState and SetAutoHide.
    int hoverIcon = 0;
    int normalIcon = 0;
    const char* tooltip = nullptr;
    const char* text = nullptr;
    Action action = Action::None;
    int code = 0;               // the command of a command button
    bool returnsFocus = false;  // the focus goes back to the main window after the command
    bool lit = false;           // a lighter background under the pointer
};

namespace {

using Row = CAppBarDlg;
using K = AppBarControlRow::Kind;
using A = AppBarControlRow::Action;

// Status and progress sit this many pixels from the top, this tall, and keep these gaps.
constexpr int kStatusTop = 3;
constexpr int kStatusHeight = 16;
constexpr int kGap = 10;
// The progress bar counts in 16 bits.
constexpr int kProgressLimit = 0xFFFF;

// SpaceStep is separate from Previous and Next because Shift chooses its direction, and RunStop
// because the running flag chooses its command.
enum class KeyAction {
    Previous,
    Next,
    SpaceStep,
    RunStop,
    PictureView,
    Rotate,
    SpeedUp,
    SpeedDown,
    Find,
    Load,
    Options,
    ToggleAutoHide,
    About
};

struct KeyRow {
    int key;
    bool keypadOnly;  // only the key of the numeric pad (with Num Lock on) counts
    KeyAction action;
};

// A keypadOnly row leaves the same key of the main block free: 4 on the numeric pad means
// Previous, while 4 above the letters is not in the map and goes on to the control.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, false, KeyAction::Previous},
    {Qt::Key_Left, false, KeyAction::Previous},
    {Qt::Key_4, true, KeyAction::Previous},
    {Qt::Key_Right, false, KeyAction::Next},
    {Qt::Key_6, true, KeyAction::Next},
    {Qt::Key_Space, false, KeyAction::SpaceStep},
    {Qt::Key_Return, false, KeyAction::RunStop},
    {Qt::Key_Enter, false, KeyAction::RunStop},
    {Qt::Key_Escape, false, KeyAction::PictureView},
    {Qt::Key_PageUp, false, KeyAction::Rotate},
    {Qt::Key_PageDown, false, KeyAction::Rotate},
    {Qt::Key_R, false, KeyAction::Rotate},
    {Qt::Key_9, true, KeyAction::Rotate},
    {Qt::Key_Slash, true, KeyAction::Rotate},
    {Qt::Key_Up, false, KeyAction::SpeedUp},
    {Qt::Key_8, true, KeyAction::SpeedUp},
    {Qt::Key_Plus, true, KeyAction::SpeedUp},
    {Qt::Key_Down, false, KeyAction::SpeedDown},
    {Qt::Key_3, true, KeyAction::SpeedDown},
    {Qt::Key_Minus, true, KeyAction::SpeedDown},
    {Qt::Key_F, false, KeyAction::Find},
    {Qt::Key_F3, false, KeyAction::Find},
    {Qt::Key_L, false, KeyAction::Load},
    {Qt::Key_O, false, KeyAction::Options},
    {Qt::Key_T, false, KeyAction::ToggleAutoHide},
    {Qt::Key_F4, false, KeyAction::ToggleAutoHide},
    {Qt::Key_F1, false, KeyAction::About},
};

// Returns the first matching row, or nullptr for a key outside the map. The result points into the
// static table, so it stays valid whatever a command does to the toolbar. Of the modifiers only
// the keypad flag counts here; Alt is sorted out by the caller and Shift is read later for Space.
const KeyRow* FindKey(const QKeyEvent& event) {
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    for (const KeyRow& row : kKeys)
        if (row.key == event.key() && (!row.keypadOnly || keypad)) return &row;
    return nullptr;
}

// The decimal value at the start of a text, 0 when there is none.
int DecimalValue(const QString& text) { return std::atoi(text.toLatin1().constData()); }

}  // namespace

// clang-format off
static const AppBarControlRow kControls[] = {
    {Row::IDC_VIEW, K::Button, 0, 0, 16, 15, IconShowStopped, 0,
     "Click to switch On/Off the picture view! \nIndicating if slideshow is runing or stoped", nullptr,
     A::PictureView},
    {Row::IDC_OPTIONS, K::Button, 17, 0, 21, 15, IconOptionsHover, IconOptions, "View Options and Settings", nullptr,
     A::Command, ABC_OPTIONS, true, true},
    {Row::IDC_EXIT, K::Button, 41, 0, 16, 15, IconExitHover, IconExit, "Exit this program", nullptr,
     A::Command, ABC_EXIT, true, true},
    {Row::IDC_LOAD, K::Button, 57, 0, 16, 15, IconLoadHover, IconLoad, "Load pictures", nullptr,
     A::Command, ABC_LOAD, true, true},
    {Row::IDC_FIND, K::Button, 73, 0, 16, 15, IconFindHover, IconFind, "Search picture files", nullptr,
     A::Command, ABC_FIND, false, true},
    {Row::IDC_ROTATE, K::Button, 93, 0, 16, 15, IconRotateHover, IconRotate, "Rotate the picture 90 degree", nullptr,
     A::Command, ABC_ROTATE, false, true},
    {Row::IDC_ZOOM, K::Button, 110, 0, 16, 15, IconZoomHover, IconZoom,
     "Zoom in -Left mousebutton (keyboard Z)\nZoom out -Right mousebutton (keyboard X)\nClear zoom keyboard C", nullptr,
     A::Zoom, 0, false, true},
    {Row::IDC_RUN, K::Button, 130, 0, 16, 15, IconRunHover, IconRun, "Run slide show", nullptr,
     A::Command, ABC_RUN, true, true},
    {Row::IDC_STOP, K::Button, 146, 0, 16, 15, IconStopHover, IconStop, "Stop slide show", nullptr,
     A::Command, ABC_STOP, true, true},
    {Row::IDC_PREVIOUS, K::Button, 162, 0, 16, 15, IconPreviousHover, IconPrevious, "View preview picture", nullptr,
     A::Command, ABC_PREVIOUS, true, true},
    {Row::IDC_NEXT, K::Button, 178, 0, 16, 15, IconNextHover, IconNext, "View next picture", nullptr,
     A::Command, ABC_NEXT, true, true},
    {Row::IDC_SPEED, K::SpeedEdit, 197, 1, 16, 12},
    {Row::IDC_SPEED_SPIN, K::SpeedSpin, 213, 0, 11, 13},
    {Row::IDC_AUTOHIDE, K::Button, 227, 0, 74, 15, IconAutoHideOff, 0, "Auto hide the toolbar", "AutoHide Toolbar",
     A::AutoHide},
    {Row::IDC_STATUS, K::Status, 303, 2, 133, 10},
    {Row::IDC_PROGRESS, K::Progress, 441, 2, 73, 10},
};
// clang-format on

CAppBarDlg::CAppBarDlg(Platform& platform, AppBarShell& shell, QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      platform(platform),
      shell(shell) {
    setMouseTracking(true);  // every movement over the bar arms the show check
    // Window managers read the transient owner when the window is mapped, so it is set before show.
    if (owner && owner->windowHandle()) {
        // Asking for the id creates the native window; before that windowHandle() would be null.
        winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    // The order matters: OnInitDialog fills the controls made here, and its closing ReturnFocus
    // may use the app bar made by OnCreate. The window is shown last, when it has its docked place
    // already.
    CreateControls();
    const DialogUnits units(font());
    resize(units.ToPixelsX(kTemplateWidthUnits), units.ToPixelsY(kTemplateHeightUnits));
    OnCreate();
    OnInitDialog();
    show();
}

CAppBarDlg::~CAppBarDlg() {
    // The strip is handed back and the app bar destroyed here, while the window that both refer to
    // is still whole.
    if (appBar && appBar->IsRegistered()) appBar->Unregister();
    appBar.reset();
}

void CAppBarDlg::CreateControls() {
    const DialogUnits units(font());
    for (const AppBarControlRow& row : kControls) {
        QWidget* control = nullptr;
        switch (row.kind) {
            case AppBarControlRow::Kind::Button: {
                auto* button = new CIconButton(platform.desktop, this);
                if (row.text) button->setText(QString::fromLatin1(row.text));
                // Capturing the row by reference is sound because kControls is static and outlives
                // the buttons.
                connect(button, &QAbstractButton::clicked, this, [this, &row] { OnButton(row); });
                control = button;
                break;
            }
            case AppBarControlRow::Kind::SpeedEdit:
                speedEdit = new CNumEdit(this);
                speedEdit->setReadOnly(true);
                speedEdit->setAlignment(Qt::AlignLeft);
                control = speedEdit;
                break;
            case AppBarControlRow::Kind::SpeedSpin:
                speedSpin = new CNumSpinCtrl(this);
                control = speedSpin;
                break;
            case AppBarControlRow::Kind::Status:
                status = new QLabel(this);
                status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                status->setTextFormat(Qt::PlainText);  // file names are shown as they are
                control = status;
                break;
            case AppBarControlRow::Kind::Progress:
                progress = new QProgressBar(this);
                progress->setTextVisible(false);
                control = progress;
                break;
        }
        // The id doubles as the object name, so the exit button can be found as "1001" as well as
        // through the controls map.
        control->setObjectName(QString::number(row.id));
        control->setGeometry(units.ToPixels(row.x, row.y, row.width, row.height));
        controls.insert(row.id, control);
    }
}

void CAppBarDlg::OnCreate() {
    appBar = std::make_unique<CAppBar>(*this, shell);
    AppBarOptions options;
    options.autoHide = autoHide;
    options.onTop = onTop;
    options.edge = AppBarShell::ABE_TOP;
    const DialogUnits units(font());
    options.height = units.ToPixelsY(kDockHeightUnits);
    options.width = units.ToPixelsX(kDockWidthUnits);
    // Must come before SetSide, which takes the bar's thickness from these options. The whole
    // record is replaced, including the on-top flag that the CAppBar constructor set.
    appBar->SetOptions(options);
    // SetSide docks the bar whether or not this succeeds. Without a registration, SetPosFromWindow
    // does nothing, so later moves and size changes do not dock the bar again.
    appBar->Register();
    appBar->SetSide(AppBarShell::ABE_TOP);
}

void CAppBarDlg::OnInitDialog() {
    WriteTexts();
    const QColor lit = HoverColor(palette().color(QPalette::Button));
    for (const AppBarControlRow& row : kControls) {
        // The cast below holds only for Button rows; the other kinds store different widget
        // classes in the same map.
        if (row.kind != AppBarControlRow::Kind::Button) continue;
        auto* button = static_cast<CIconButton*>(controls.value(row.id));
        button->SetIcon(row.hoverIcon, row.normalIcon);
        if (row.lit) button->SetColor(CIconButton::kBackgroundIn, lit);
        button->SetAlign(0);
        button->SetTooltipText(QString::fromLatin1(row.tooltip), true);
    }
    speedSpin->SetBuddy(speedEdit);
    speedSpin->SetRange(kSpeedMin, kSpeedMax);
    speedSpin->SetPos(kSpeedInitial);
    speedSpin->SetDelta(1);
    speedSpin->SetArrowKeys(true);
    speedText = speedEdit->text();  // the field and its text agree from the start
    // Connected only after the first position is set, so that setting up the arrows does not run
    // OnSpeedChange.
    connect(speedEdit, &QLineEdit::textChanged, this, [this] { OnSpeedChange(); });
    ShowProgress();

    // Keys and pointer movement over any control reach the toolbar first. Filters installed last
    // run first, so the key map comes before the speed arrows' own keys.
    for (QWidget* child : findChildren<QWidget*>()) {
        // This loop runs once, so a child widget created later needs the same two calls, or its
        // keys and pointer movement pass the toolbar by.
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    LayoutStatusAndProgress();
    ReturnFocus();
}

// The target is not owned and may be null, in which case commands are dropped. lParam goes out
// with the command buttons and with the stop sent by TogglePictureView; commands from the key map
// carry 0 or the speed instead.
void CAppBarDlg::SetNotifyTarget(AppBarNotifyTarget* target, int lParam) {
    notifyTarget = target;
    notifyLParam = lParam;
}

bool CAppBarDlg::Notify(int code, int value) {
    // With no target nothing can have destroyed the toolbar, so this counts as survived.
    if (!notifyTarget) return true;
    // The target may end the program, and with it this window, inside its handling.
    const QPointer<CAppBarDlg> alive(this);
    notifyTarget->OnAppBarCallback(code, value);
    // The guard is a local, so it can be asked even when the object is gone. After false, the
    // caller must return without touching a member.
    return !alive.isNull();
}

void CAppBarDlg::WriteTexts() {
    // Only a changed text is written, so the speed field reports no change for the same value.
    // The status goes first: the speed field's change handling reads both texts back.
    if (status->text() != statusText) status->setText(statusText);
    if (speedEdit->text() != speedText) speedEdit->setText(speedText);
}

// Both fields are overwritten, so the controls must be up to date before this runs; a status text
// not yet written to its label would be lost.
void CAppBarDlg::ReadTexts() {
    speedText = speedEdit->text();
    statusText = status->text();
}

void CAppBarDlg::SetStatusText(const QString& text, bool append) {
    // Appended text is not saved: "a.jpg" followed by an appended " 50%" shows "a.jpg 50%", and
    // RestoreStatusText brings back "a.jpg".
    if (append) {
        statusText += text;
    } else {
        statusText = text;
        savedStatusText = text;
    }
    WriteTexts();
}

void CAppBarDlg::RestoreStatusText() {
    statusText = savedStatusText;
    WriteTexts();
}

void CAppBarDlg::SetRunState(bool on) {
    // The flag also decides whether the Return key sends run or stop, so the target has to report
    // each change here.
    running = on;
    static_cast<CIconButton*>(controls.value(IDC_VIEW))->SetIcon(on ? IconShowRunning : IconShowStopped);
}

bool CAppBarDlg::SetAutoHide(bool on) {
    // The result is not used: the flag is read back from the app bar's options, so the icon, the
    // flag and the message to the target agree even when the shell refused.
    appBar->SetAutoHide(on);
    autoHide = appBar->GetOptions().autoHide;
    static_cast<CIconButton*>(controls.value(IDC_AUTOHIDE))->SetIcon(autoHide ? IconAutoHideOn : IconAutoHideOff);
    if (autoHide && notifyTarget) {
        notifyTarget->TakeFocus();
        // Giving the focus away deactivates an active bar, and the deactivation hides it. A bar
        // that was not active (a dock never is under most window managers) is hidden the same way,
        // or it would stay a strip that the pointer cannot bring back.
        if (!isActiveWindow()) appBar->Hide();
    }
    // The toolbar may be gone here, so the answer comes from the parameter and not from the
    // autoHide member.
    if (!Notify(ABC_AUTOHIDE_CHANGED, autoHide ? 1 : 0)) return on;
    return autoHide;
}

void CAppBarDlg::SetProgressRange(int n) {
    // A negative count becomes 0 and a count above 65535 becomes 65535.
    progressMax = std::clamp(n, 0, kProgressLimit);
    progressPos = 0;
    ShowProgress();
}

void CAppBarDlg::StepProgress() {
    // The end value itself is shown before the wrap: with a maximum of 3 the positions run 0, 1,
    // 2, 3, 0. With a maximum of 0 the position stays 0.
    progressPos = progressPos + 1 > progressMax ? 0 : progressPos + 1;
    ShowProgress();
}

void CAppBarDlg::ShowProgress() {
    // An empty range would make the bar a busy indicator; it shows as empty instead.
    progress->setRange(0, std::max(progressMax, 1));
    progress->setValue(progressPos);
}

void CAppBarDlg::SetSpeedText(int seconds) {
    // A new value changes the speed field, so with a target set OnSpeedChange sends ABC_SPEED back
    // from inside this call. A target that calls this while handling ABC_SPEED gets no second
    // message for the same value, because WriteTexts skips equal text.
    speedText = QString::number(std::max(seconds, 1));
    WriteTexts();
}

void CAppBarDlg::Unhide() { appBar->Unhide(); }

void CAppBarDlg::Hide() { appBar->Hide(); }

void CAppBarDlg::FollowScreen() {
    if (!appBar) return;
    // Without the flag, the size and move events of this docking would reach OnSize and OnMove and
    // dock the bar a second time.
    positioning = true;  // the moves below are the dock's own
    appBar->FollowScreen();
    positioning = false;
    // OnSize returns early while positioning is set and skips its own layout, so it is done here
    // for the new width.
    LayoutStatusAndProgress();
}

void CAppBarDlg::ReturnFocus() {
    if (notifyTarget) notifyTarget->TakeFocus();
    if (autoHide) appBar->Hide();
}

void CAppBarDlg::OnButton(const AppBarControlRow& row) {
    switch (row.action) {
        case AppBarControlRow::Action::Command:
            if (!Notify(row.code, notifyLParam)) return;
            // Find and rotate leave the focus where it is; the other command buttons hand it back,
            // which also slides an auto-hide bar away.
            if (row.returnsFocus) ReturnFocus();
            break;
        case AppBarControlRow::Action::PictureView: TogglePictureView(); break;
        case AppBarControlRow::Action::Zoom: OnZoom(); break;
        case AppBarControlRow::Action::AutoHide: SetAutoHide(!autoHide); break;
        case AppBarControlRow::Action::None: break;
    }
}

// Without a target the view state does not change and only ReturnFocus runs. Switching off stops
// the show first and reports ABC_VIEW_OFF after the focus has been returned. viewOff changes
// before the messages go out, so a handler that reads it sees the new state.
void CAppBarDlg::TogglePictureView() {
    if (notifyTarget) {
        if (viewOff) {
            viewOff = false;
            if (!Notify(ABC_VIEW_ON, 0)) return;
        } else {
            viewOff = true;
            if (!Notify(ABC_STOP, notifyLParam)) return;
            ReturnFocus();
            if (!Notify(ABC_VIEW_OFF, 0)) return;
        }
    }
    ReturnFocus();
}

void CAppBarDlg::StayAbove() { shell.Raise(*this); }

void CAppBarDlg::TakeKeyboard() {
    shell.Focus(*this);
    activateWindow();
    // Qt sends keys to the focus widget of the active window, so activation alone is not enough.
    // With the focus on the toolbar itself, keys arrive in keyPressEvent.
    setFocus(Qt::OtherFocusReason);
}

void CAppBarDlg::OnSpeedChange() {
    if (!notifyTarget) return;
    // Brings speedText in line with the field, so that StepSpeed counts on from a value set with
    // the arrows.
    ReadTexts();
    const int v = DecimalValue(speedText);
    // An empty field or 0, which the arrows' range allows, is not passed on as an interval.
    if (v < 1) return;
    if (!Notify(ABC_SPEED, v)) return;
    speedEdit->end(false);  // the caret after the text
    ReturnFocus();
}

void CAppBarDlg::StepSpeed(int delta) {
    const int v = DecimalValue(speedText) + delta;
    speedText = QString::asprintf("%d", v);
    // WriteTexts can reach the target through OnSpeedChange, so the toolbar may be gone when it
    // returns. From 3 with delta 1, the field becomes "4" and the target hears of 4 during that
    // call.
    const QPointer<CAppBarDlg> alive(this);
    WriteTexts();  // the field's change handling sends the new speed
    if (alive) Notify(ABC_SPEED, v);
}

const QCursor& CAppBarDlg::ZoomCursor() {
    // Drawn on first use and kept, so later switches into zoom mode reuse the same cursor.
    if (!zoomCursor) {
        QPixmap picture(CursorSize, CursorSize);
        // A new pixmap has undefined content; without this the area around the drawing would not
        // be transparent.
        picture.fill(Qt::transparent);
        QSvgRenderer renderer(CursorPath(CursorZoom));
        QPainter painter(&picture);
        renderer.render(&painter);
        // Painting has to end before the pixmap is handed to the cursor.
        painter.end();
        zoomCursor.emplace(picture, CursorZoomHotSpotX, CursorZoomHotSpotY);
    }
    return *zoomCursor;
}

// The button sends no command code; it flips the mode and hands the matching cursor to the target.
void CAppBarDlg::OnZoom() {
    zoomMode = !zoomMode;
    const QCursor cursor = zoomMode ? ZoomCursor() : QCursor(Qt::ArrowCursor);
    setCursor(cursor);
    // The picture shows the same pointer as the toolbar.
    if (notifyTarget) notifyTarget->SetZoomCursor(cursor);
}

void CAppBarDlg::LayoutStatusAndProgress() {
    if (!progress || !status) return;
    const QRect p = progress->geometry();
    // The progress bar keeps its width and moves to the right end, and the status keeps its left
    // side and fills what remains. With a width of 1920, a progress width of 120 and a status at x
    // 500, the progress bar starts at 1790 and the status is 1280 wide. On a narrow bar the status
    // shrinks to 0 and not below.
    const int progressLeft = width() - kGap - p.width();
    progress->setGeometry(progressLeft, kStatusTop, p.width(), kStatusHeight);
    const int x0 = status->x();
    status->setGeometry(x0, kStatusTop, std::max(0, progressLeft - kGap - x0), kStatusHeight);
}

bool CAppBarDlg::PreTranslateKey(const QKeyEvent& event) {
    // Alt combinations belong to the window manager (Alt+F4 closes), not to the key map.
    if (event.modifiers().testFlag(Qt::AltModifier)) return false;
    const KeyRow* row = FindKey(event);
    if (!row) return false;
    // The results of Notify can be ignored here because nothing after the switch touches the
    // toolbar. A mapped key counts as consumed even when no target is set.
    switch (row->action) {
        case KeyAction::Previous: Notify(ABC_PREVIOUS, 0); break;
        case KeyAction::Next: Notify(ABC_NEXT, 0); break;
        case KeyAction::SpaceStep:
            Notify(event.modifiers().testFlag(Qt::ShiftModifier) ? ABC_PREVIOUS : ABC_NEXT, 0);
            break;
        case KeyAction::RunStop: Notify(running ? ABC_STOP : ABC_RUN, 0); break;
        case KeyAction::PictureView: TogglePictureView(); break;
        case KeyAction::Rotate: Notify(ABC_ROTATE, 0); break;
        case KeyAction::SpeedUp: StepSpeed(1); break;
        case KeyAction::SpeedDown: StepSpeed(-1); break;
        case KeyAction::Find: Notify(ABC_FIND, 0); break;
        case KeyAction::Load: Notify(ABC_LOAD, 0); break;
        case KeyAction::Options: Notify(ABC_OPTIONS, 0); break;
        case KeyAction::ToggleAutoHide: Notify(ABC_TOGGLE_AUTOHIDE, 0); break;
        case KeyAction::About:
            if (notifyTarget) notifyTarget->OnAboutKey();
            break;
    }
    return true;
}

bool CAppBarDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Returning true keeps the key from the control, so a mapped key such as Up does not
            // also act in the speed field. For an unmapped key no command was sent, and the event
            // goes on to the control.
            if (PreTranslateKey(*static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::MouseMove: OnPointerMove(); break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void CAppBarDlg::keyPressEvent(QKeyEvent* event) {
    // The filter is installed on the children only, so keys pressed while the toolbar itself has
    // the focus are mapped here.
    if (!PreTranslateKey(*event)) QWidget::keyPressEvent(event);
}

void CAppBarDlg::wheelEvent(QWheelEvent* event) {
    const WheelStep step = wheel.Turn(event->angleDelta());
    if (step == WheelStep::None) return QWidget::wheelEvent(event);
    // The base handler below needs a living widget, and the command may have ended it.
    const QPointer<CAppBarDlg> alive(this);
    Notify(step == WheelStep::Forward ? ABC_NEXT : ABC_PREVIOUS, 0);
    if (alive) QWidget::wheelEvent(event);
}

void CAppBarDlg::mouseMoveEvent(QMouseEvent* event) {
    OnPointerMove();
    QWidget::mouseMoveEvent(event);
}

void CAppBarDlg::OnPointerMove() {
    // The window's hit test: every movement over the bar (the hidden strip above all) arms the
    // show check.
    if (appBar) appBar->StartShowTimer();
    if (notifyTarget) notifyTarget->ShowPointer();
}

void CAppBarDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize();
}

void CAppBarDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    OnMove();
}

void CAppBarDlg::OnSize() {
    // Docking sets the window's geometry, which can send another size event into this method; the
    // flag ends that recursion.
    if (!appBar || positioning) return;
    const AppBarOptions& options = appBar->GetOptions();
    // The size of an auto-hide bar may be that of its strip and must not be stored as the docked
    // thickness.
    if (options.autoHide) return;
    positioning = true;
    // The new thickness is taken before re-docking, so the dock keeps the size it was given.
    if (!options.hiding) {
        // options refers to the app bar's own record, so the change is made in a copy and handed
        // over whole.
        AppBarOptions changed = options;
        if (options.edge == AppBarShell::ABE_TOP || options.edge == AppBarShell::ABE_BOTTOM)
            changed.height = height();
        else
            changed.width = width();
        appBar->SetOptions(changed);
    }
    appBar->SetPosFromWindow();
    positioning = false;
    LayoutStatusAndProgress();
}

void CAppBarDlg::OnMove() {
    if (!appBar || positioning || appBar->GetOptions().autoHide) return;
    positioning = true;
    // The moved rectangle is only a proposal: QueryPos stretches it along the docked edge again
    // and lets the shell place it.
    appBar->SetPosFromWindow();
    positioning = false;
}

void CAppBarDlg::timerEvent(QTimerEvent* event) {
    const int id = appBar ? appBar->TimerIdOf(*event) : 0;
    if (id != 0)
        OnTimer(id);
    else
        QWidget::timerEvent(event);
}

void CAppBarDlg::OnTimer(int id) {
    // A check that falls into a slide waits for the next period.
    if (appBar->IsSliding()) return;
    const AppBarOptions& options = appBar->GetOptions();
    // For a top-level window geometry() is in screen coordinates, as is the cursor position.
    const bool pointerOver = geometry().contains(QCursor::pos());
    if (id == CAppBar::TIMER_HIDE_CHECK) {
        // A shown bar hides only when the pointer is away and another program's window or other
        // foreign window is in front. Otherwise the timer keeps running and asks again after 500
        // ms.
        if (options.autoHide && !options.hiding && !pointerOver &&
            shell.GetForegroundWindow(*this) == AppBarShell::WindowOwner::Other) {
            // Stopped before the slide, which serves events; Unhide starts it again.
            appBar->KillTimer(CAppBar::TIMER_HIDE_CHECK);
            appBar->Hide();
        }
    } else if (id == CAppBar::TIMER_SHOW_CHECK) {
        // This check runs once for each arming, whatever it finds. A pointer that crosses the
        // strip and has left it when the 50 ms are over leaves the bar hidden, and the next
        // movement over the strip arms the check again.
        appBar->KillTimer(CAppBar::TIMER_SHOW_CHECK);
        if (options.autoHide && options.hiding && pointerOver) appBar->Unhide();
    }
}

void CAppBarDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) OnActivate(isActiveWindow());
}

void CAppBarDlg::OnActivate(bool active) {
    if (!appBar) return;
    shell.Activate(*this);
    if (active) {
        appBar->Unhide();
        // Has to follow Unhide, which starts this timer. An active bar needs no hide check,
        // because losing the activation hides it below.
        appBar->KillTimer(CAppBar::TIMER_HIDE_CHECK);
    } else {
        appBar->Hide();
    }
}

}  // namespace vantrel
