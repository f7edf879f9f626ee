#include "app/vantrel_dlg.h"

#include "app/backing_store_warmup.h"
#include "app/command_line_args.h"
#include "app/context_menu.h"
#include "app/key_map.h"
#include "display/decoders/orientation.h"
#include "engine/slide_show_file.h"
#include "find/file_find_runner.h"
#include "options/options_dlg.h"
#include "options/picture_text_dlg.h"
#include "persistence/color_ref.h"
#include "platform/regular_file.h"
#include "platform/show_screen.h"
#include "platform/wait_cursor.h"
#include "widgets/about_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vantrel {

namespace {
constexpr int IDCANCEL = 2;
const QString ExitQuestionText = QStringLiteral("Do you realy want to exit?");
const QString QuitQuestionText = QStringLiteral("Do you realy want to quit?");
const QString UnexpectedErrorText = QStringLiteral("Unexpected error in VTL - CVantrelDlg::OnAppBarCallback()!");
// The neighbours' decodes after a step start this long after its paint: by then the X server has
// copied the frame to the screen (a full screen takes it a few milliseconds), which they would
// otherwise slow down.
constexpr int PreparationAfterPaintMs = 25;
}  // namespace

// Marks the window busy for a scope; when the outermost scope ends, waiting hand-offs run.
class CVantrelDlg::BusyScope {
public:
    explicit BusyScope(CVantrelDlg& window) : window(window) { window.EnterBusy(); }
    ~BusyScope() { window.LeaveBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CVantrelDlg& window;
};

// Marks a load for its scope (it is busy work too).
class CVantrelDlg::LoadScope {
public:
    explicit LoadScope(CVantrelDlg& window) : window(window), busy(window) { ++window.loadDepth; }
    ~LoadScope() { --window.loadDepth; }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    CVantrelDlg& window;
    BusyScope busy;
};

CVantrelDlg::CVantrelDlg(Platform& services, QStringList args)
    : QWidget(nullptr, Qt::Window),
      slideShow(settings, *this),
      pictureView(settings, slideShow, startImage, *this, services.prompts, this),
      loader(slideShow, settings, services, *this),
      output(services, this),
      platform(services),
      arguments(std::move(args)) {
    setWindowIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(ProgramIconId)));
}

CVantrelDlg::~CVantrelDlg() {
    if (!destroyed) DestroyWindow();
    startImage.Free();
    ShowTaskbar();
    settings.WriteSettings(platform.profile);
    loader.ClearPictures();
}

bool CVantrelDlg::OnInitDialog() {
    BusyScope busy(*this);
    pictureView.Cache().preparationDelayMs = PreparationAfterPaintMs;
    bkBrush = Qt::black;
    startImage.LoadFromResource(StartPictureId, QStringLiteral("JPG"));

    // The title is what a second launch looks for: from here on it finds this window.
    setWindowTitle(QStringLiteral("Vantrel"));
    platform.instance.Listen([this](const QString& path) { OnOpenHandoff(path); },
                             [this](const QStringList& paths) { OnOpenPaths(paths); });

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);

    // Over the whole screen the program was started on (where the pointer is), with the panels
    // hidden behind it.
    startPointer = QCursor::pos();
    if (QScreen* screen = ShowScreen(startPointer, 0)) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    show();
    clientRect = rect();
    HideTaskbar();
    update();
    // Its buffer's pages come in beside the settings, the toolbar and the bar's docking.
    std::jthread warmup = WarmUpBackingStore(*this);

    setAcceptDrops(true);
    setMouseTracking(true);
    settings.ReadSettings(platform.profile);
    SetStoredOrientationApplied(settings.ExifOrientation != 0);
    bkBrush = ToQColor(settings.BkColor);
    // The bar docks on the show's screen from the start.
    PlaceOnShowScreen();
    WatchScreens();

    CreateToolbar();
    if (toolbar) {
        toolbar->SetSpeedText(settings.SlideSecInterva);
        toolbar->SetAutoHide(settings.AutoHide != 0);
    }
    // Placed and docked: the first picture's decode need not wait for the first paint.
    pictureView.EarlyPictureArea(CurrentFrame());

    // The load runs events, which may paint and replace the buffer.
    if (warmup.joinable()) warmup.join();
    LoadInitialContent();
    slideTimer.start(SlideTimerPeriodMs, this);
    // A show the start-up load started advances at its first tick: that tick comes now rather than
    // a period later, and before the window's next paint, so the first picture is not held back
    // behind the start picture, nor the start picture painted once more on its way.
    if (!slideShow.IsShowStopped() && slideShow.Current() < 0 && !slideShow.Pictures().IsEmpty()) OnSlideTick();
    return true;
}

int CVantrelDlg::DoModal() {
    if (ended) return endResult;
    QEventLoop loop;
    modalLoop = &loop;
    loop.exec();
    modalLoop = nullptr;
    return endResult;
}

void CVantrelDlg::EndDialog(int result) {
    ended = true;
    endResult = result;
    if (modalLoop) modalLoop->exit(result);
}

void CVantrelDlg::DestroyWindow() {
    if (destroyed) return;
    destroyed = true;
    ShowTaskbar();
    if (platform.idle) platform.idle->Release();
    toolbar.reset();  // gives the docked strip back
    platform.instance.Close();
    slideTimer.stop();
    hide();
}

void CVantrelDlg::LoadInitialContent() {
    if (!arguments.isEmpty()) {
        LoadArguments(arguments);
    } else if (settings.ShowLoadOnStart) {
        LoadPicturesFromFolder();
    } else if (settings.ShowOpenOnStart) {
        OpenSlideShow();
    }
}

void CVantrelDlg::LoadArguments(const QStringList& paths) {
    if (CCommandLineArgs{paths}.StartsWithSlideShow()) {
        LoadSlideShowFile(paths.first());  // the other arguments are ignored
    } else if (!paths.isEmpty()) {
        LoadPictureList(paths);
    }
}

void CVantrelDlg::RunWhenFree(std::function<void()> work) {
    if (busyDepth > 0) {
        pendingWork.push_back(std::move(work));
        return;
    }
    work();
}

bool CVantrelDlg::DeferDuringLoad(std::function<void()> command) {
    if (loadDepth == 0) return false;
    pendingWork.push_back(std::move(command));
    return true;
}

void CVantrelDlg::RunPendingWork() {
    while (busyDepth == 0 && !pendingWork.empty() && !ended) {
        const std::function<void()> work = std::move(pendingWork.front());
        pendingWork.pop_front();
        work();
    }
}

void CVantrelDlg::OnOpenHandoff(const QString& path) {
    OnOpenPaths(path.isEmpty() ? QStringList() : QStringList{path});
}

void CVantrelDlg::OnOpenPaths(const QStringList& paths) {
    if (busyDepth > 0) return RunWhenFree([this, paths] { OnOpenPaths(paths); });
    BusyScope busy(*this);
    // The mailbox value is still read and emptied, as older launchers rely on it; the paths
    // themselves come with the message, so two quick launches cannot overwrite each other's files.
    CVantrelSettings::ReadTempString(platform.profile);
    CVantrelSettings::WriteTempString(platform.profile, QString());
    if (paths.isEmpty()) {
        dispatcher.Dispatch(Command::Load);
    } else {
        LoadArguments(paths);
    }
    BringToFront();
}

void CVantrelDlg::BringToFront() {
    show();
    raise();
    KeepToolbarAbove();
    activateWindow();
    setFocus();
}

void CVantrelDlg::HideTaskbar() { platform.desktop.HideTaskbar(*this); }

void CVantrelDlg::ShowTaskbar() { platform.desktop.ShowTaskbar(*this); }

void CVantrelDlg::ConfirmExit() {
    if (settings.ExitQuestion && platform.prompts.MessageBox(this, ExitQuestionText, QString(), MessageButtons::YesNo,
                                                             MessageIcon::Question) != MessageAnswer::Yes)
        return;
    EndDialog(IDCANCEL);
}

void CVantrelDlg::ConfirmQuit() {
    ShowPointer();
    if (settings.ExitQuestion && platform.prompts.MessageBox(this, QuitQuestionText, QString(), MessageButtons::YesNo,
                                                             MessageIcon::Question) != MessageAnswer::Yes)
        return;
    EndDialog(0);
}

void CVantrelDlg::closeEvent(QCloseEvent* event) {
    // The window manager's close button asks first, as Alt+F4 does; ending is EndDialog's job.
    event->ignore();
    dispatcher.Dispatch(Command::Exit);
}

int CVantrelDlg::CommandPictureIndex() {
    // Rotation, zoom and caption need a picture on screen; before the first advance there is none.
    if (slideShow.Pictures().IsEmpty() || slideShow.Current() < 0) return -1;
    const int index = slideShow.PictureIndex();
    return index >= 0 && index < slideShow.Pictures().Count() ? index : -1;
}

CPictureItem* CVantrelDlg::CommandPicture() {
    const int index = CommandPictureIndex();
    return index < 0 ? nullptr : &slideShow.Pictures().At(index);
}

void CVantrelDlg::ViewOnIfOff() {
    if (IsViewOff()) ToggleView();
}

void CVantrelDlg::RunShow() {
    ViewOnIfOff();
    if (slideShow.Pictures().IsEmpty()) LoadPicturesFromFolder();
    slideShow.Run();
}

bool CVantrelDlg::StepShow(bool (CSlideShow::*step)()) {
    if (slideShow.Pictures().IsEmpty()) return false;
    // The view toggle runs other commands; the list is read afresh.
    ViewOnIfOff();
    if (slideShow.Pictures().IsEmpty()) return false;
    PumpMessages();
    WaitCursor wait;
    return (slideShow.*step)();
}

template <typename Command>
void CVantrelDlg::WithShowStopped(Command command) {
    const bool wasRunning = !slideShow.IsShowStopped();
    slideShow.StopShow();
    command();
    if (wasRunning) slideShow.StartShow();
}

template <typename Move>
auto CVantrelDlg::AsStep(Move move) {
    struct Scope {
        bool& flag;
        bool was;
        ~Scope() { flag = was; }
    } scope{stepping, stepping};
    stepping = true;
    return move();
}

int CVantrelDlg::OnAppBarCallback(int code, int value) {
    const std::optional<Command> command = CommandOfCode(code);
    return command ? dispatcher.Dispatch(*command, value) : 1;
}

bool CVantrelDlg::StillApplies(Command command) {
    // A view change the toolbar has undone meanwhile is dropped.
    return !((command == Command::ViewOff && !IsViewOff()) || (command == Command::ViewOn && IsViewOff()));
}

void CVantrelDlg::EnterBusy() { ++busyDepth; }

void CVantrelDlg::LeaveBusy() {
    if (--busyDepth == 0 && !pendingWork.empty()) QTimer::singleShot(0, this, [this] { RunPendingWork(); });
}

void CVantrelDlg::ApplyRepaint(const Repaint& repaint) {
    switch (repaint.kind) {
        case Repaint::Kind::None: break;
        case Repaint::Kind::Window: update(); break;
        case Repaint::Kind::Region: update(repaint.region); break;
    }
}

void CVantrelDlg::ReportUnexpectedError() {
    platform.prompts.MessageBox(this, UnexpectedErrorText, QString(), MessageButtons::Ok, MessageIcon::None);
}

CommandResult CVantrelDlg::RunCommand(Command command, int argument) {
    const CommandResult whole{1, Repaint::Whole()};
    switch (command) {
        case Command::Quit: ConfirmQuit(); break;
        case Command::Run: RunShow(); break;
        case Command::Stop: slideShow.Stop(); break;
        case Command::Speed: slideShow.SetSpeed(argument); break;
        case Command::Next: return CommandResult::Acted(AsStep([this] { return StepShow(&CSlideShow::StepForward); }));
        case Command::Previous: return CommandResult::Acted(AsStep([this] { return StepShow(&CSlideShow::StepBack); }));
        case Command::Load:
            ShowPointer();
            LoadPicturesFromFolder();
            if (!slideShow.Pictures().IsEmpty()) {
                ViewOnIfOff();
                slideShow.OnPicturesLoaded(false);
            }
            break;
        case Command::ViewOff:
            if (platform.idle) platform.idle->Release();
            hide();
            ShowTaskbar();
            SetStatusText(QStringLiteral(" Turning Off"));
            break;
        case Command::ViewOn:
            show();
            HideTaskbar();
            KeepToolbarAbove();
            SetStatusText(QStringLiteral(" Turning On"));
            return whole;
        case Command::AutoHideChanged: settings.AutoHide = argument; return whole;
        case Command::Options: return ShowOptions() ? whole : CommandResult{};
        case Command::ToggleAutoHide:
            settings.AutoHide = !settings.AutoHide;
            SetToolbarAutoHide(settings.AutoHide);
            settings.WriteSettings(platform.profile);
            return whole;
        case Command::Rotate: return TurnPicture(1);
        case Command::Find:
            ShowPointer();
            FindAndLoadPictures();
            if (slideShow.Pictures().Count() > 1) ViewOnIfOff();
            if (!slideShow.Pictures().IsEmpty()) slideShow.OnPicturesLoaded(true);
            break;
        case Command::ZoomIn:
        case Command::ZoomOut:
        case Command::ZoomReset: return ZoomPicture(command);
        case Command::PictureText: ShowPointer(); return {1, CaptionPicture()};
        case Command::SaveShow:
            WithShowStopped([this] {
                ShowPointer();
                SaveSlideShow();
            });
            break;
        case Command::LoadShow:
            WithShowStopped([this] {
                ShowPointer();
                OpenSlideShow();
            });
            break;
        case Command::RunOrStop: return RunCommand(slideShow.IsShowStopped() ? Command::Run : Command::Stop, 0);
        case Command::SpeedStep: return RunCommand(Command::Speed, settings.SlideSecInterva + argument);
        case Command::ViewToggle: ToggleView(); break;
        case Command::About:
            ShowAboutBox(argument == AboutOwnedByToolbar && toolbar ? static_cast<QWidget*>(toolbar.get()) : this);
            break;
        case Command::Exit:
            if (!ended) ConfirmExit();
            break;
        case Command::First: return CommandResult::Acted(AsStep([this] { return StepShow(&CSlideShow::StepToFirst); }));
        case Command::Last: return CommandResult::Acted(AsStep([this] { return StepShow(&CSlideShow::StepToLast); }));
        // Rotation is kept as clockwise quarter turns: three of them turn the other way.
        case Command::RotateBack: return TurnPicture(3);
        case Command::RotateWithShowStopped: {
            CommandResult result;
            WithShowStopped([&] { result = TurnPicture(1); });
            return result;
        }
        case Command::NaturalSize: pictureView.SetNaturalSize(!pictureView.NaturalSize()); return whole;
        case Command::Wallpaper: WithShowStopped([this] { SetAsWallpaper(); }); break;
        case Command::SaveAsBitmap: SaveAsBitmap(); break;
        case Command::ClearShow: ClearSlideShow(); break;
        case Command::Website: platform.desktop.OpenUrl(QUrl(QStringLiteral(VANTREL_PRODUCT_URL))); break;
        case Command::Print: PrintPicture(); break;
    }
    return {};
}

CommandResult CVantrelDlg::TurnPicture(int quarterTurns) {
    const int index = CommandPictureIndex();
    if (index < 0) return CommandResult::Acted(false);
    CPictureItem& item = slideShow.Pictures().At(index);
    // A held picture turns with the record (mode 0 lets a held one go at its next paint).
    for (int turn = 0; turn < quarterTurns; ++turn) item.Rotate();
    return {1, Repaint::Whole()};
}

CommandResult CVantrelDlg::ZoomPicture(Command command) {
    const int index = CommandPictureIndex();
    if (index < 0) return CommandResult::Acted(false);
    CPictureItem& item = slideShow.Pictures().At(index);
    if (command == Command::ZoomIn) item.ZoomIn();
    if (command == Command::ZoomOut) item.ZoomOut();
    if (command == Command::ZoomReset) item.ZoomReset();
    return {1, Repaint::Whole()};
}

void CVantrelDlg::SetPictureText() { dispatcher.Dispatch(Command::PictureText); }

Repaint CVantrelDlg::CaptionPicture() {
    Repaint repaint;
    WithShowStopped([&] {
        const int index = CommandPictureIndex();
        if (index < 0) return;
        repaint = EditCaption(slideShow.Pictures().At(index));
    });
    return repaint;
}

void CVantrelDlg::keyPressEvent(QKeyEvent* event) {
    const std::optional<CommandCall> call = LookupKey(event->key(), event->modifiers());
    if (!call) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A key that waits for a running load leaves a fade alone.
    if (loadDepth > 0) {
        dispatcher.Dispatch(*call);
        return;
    }
    // A key never waits for a fade: it ends the fade at once, and a step it makes shows at once.
    const bool cut = crossFade.Running();
    crossFade.End();
    fadeCut = cut;
    dispatcher.Dispatch(*call);
    fadeCut = false;
}

void CVantrelDlg::wheelEvent(QWheelEvent* event) {
    const WheelStep step = wheel.Turn(event->angleDelta());
    if (step == WheelStep::None) return;
    dispatcher.Dispatch(step == WheelStep::Forward ? Command::Next : Command::Previous);
    event->accept();
}

void CVantrelDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragStart = event->position().toPoint();
        if (ZoomMode()) dispatcher.Dispatch(Command::ZoomIn);
    } else if (event->button() == Qt::RightButton) {
        if (ZoomMode()) dispatcher.Dispatch(Command::ZoomOut);
    }
    QWidget::mousePressEvent(event);
}

void CVantrelDlg::mouseMoveEvent(QMouseEvent* event) {
    inactiveSeconds = 0;
    ShowPointer();
    // Only the left button alone, with no key held, pans.
    if (event->buttons() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        dragging = true;
        dragPoint = event->position().toPoint();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CVantrelDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        update();
        dragStart = dragPoint;
        dragging = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void CVantrelDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) UnhideToolbar();
    QWidget::mouseDoubleClickEvent(event);
}

void CVantrelDlg::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

void CVantrelDlg::ShowContextMenu(const QPoint& globalPos) {
    if (ZoomMode()) return;     // in zoom mode the right button zooms out
    if (loadDepth > 0) return;  // no menu over a running load
    BusyScope busy(*this);
    ShowPointer();
    int chosen = 0;
    {
        // The pointer stays while the menu is open; the chosen command sees the stored setting
        // (the options dialog shows it and may change it).
        const std::int32_t hideMouse = settings.HideMouseOnInactive;
        settings.HideMouseOnInactive = 0;
        const std::unique_ptr<QMenu> menu = BuildContextMenu(slideShow.IsShowStopped(), settings.AutoHide != 0);
        if (const QAction* action = platform.prompts.ExecMenu(*menu, globalPos)) chosen = action->data().toInt();
        settings.HideMouseOnInactive = hideMouse;
    }
    if (chosen != 0) OnContextCommand(chosen);
}

void CVantrelDlg::OnContextCommand(int id) {
    if (const std::optional<CommandCall> call = ContextMenuCommand(id)) dispatcher.Dispatch(*call);
}

void CVantrelDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == slideTimer.timerId()) {
        OnTimer(TIMER_SLIDE);
    } else {
        QWidget::timerEvent(event);
    }
}

void CVantrelDlg::OnTimer(int id) {
    PumpMessages();
    if (id == TIMER_SLIDE) OnSlideTick();
}

void CVantrelDlg::OnSlideTick() {
    CheckPointerHide();
    const int shown = slideShow.Current();
    // A short animation plays once through before the show moves on (its interval counts meanwhile).
    const std::uint32_t interval = static_cast<std::uint32_t>(std::max(settings.SlideSecInterva, 1));
    if (!slideShow.IsShowStopped() && animation.HoldsTheShow() && slideShow.TickCount() + 1 >= interval) return;
    AsStep([this] {
        slideShow.OnTimerTick();
        return true;
    });
    if (slideShow.Current() != shown && platform.idle) platform.idle->Poke();
}

QRect CVantrelDlg::PictureArea() const {
    QRect area = rect();
    // The docked bar keeps its strip at the top of the screen, over this full-screen window; the
    // picture is laid out below it. Auto-hidden, the bar is a strip over the picture.
    if (toolbar && !toolbar->GetAutoHide()) {
        const QRect bar = toolbar->DockedRect();
        area.setTop(std::clamp(bar.y() + bar.height() - geometry().y(), 0, height()));
    }
    return area;
}

PaintFrame CVantrelDlg::CurrentFrame() const {
    PaintFrame frame;
    const QRect area = PictureArea();
    frame.client = {0, 0, area.width(), area.height()};
    frame.clientRect = {0, 0, clientRect.width(), clientRect.height()};
    frame.dpiX = logicalDpiX();
    frame.dpiY = logicalDpiY();
    frame.devicePixelRatio = devicePixelRatioF();
    frame.visible = isVisible();
    frame.dragging = dragging;
    frame.dragStart = dragStart;
    frame.dragPoint = dragPoint;
    return frame;
}

bool CVantrelDlg::FadesOn() const { return transition::FadeLength(settings.TransitionMs) > 0; }

void CVantrelDlg::SyncAnimation() {
    animationSyncDue = false;
    const int index = pictureView.PaintedIndex();
    if (index == animation.Index()) return;
    animation.Stop();
    if (index < 0 || index >= slideShow.Pictures().Count()) return;
    animation.Start(index, slideShow.Pictures().At(index).path, settings.LoadPicsToMem != memory_mode::None);
}

void CVantrelDlg::UpdateAnimationFrame() {
    animationRepaintDue = true;
    const Rect r = pictureView.PaintedRect();
    if (pictureView.PaintedIndex() == animation.Index() && !r.IsEmpty()) {
        update(QRect(r.left, r.top, r.Width(), r.Height()).translated(PictureArea().topLeft()));
    } else {
        update();
    }
}

void CVantrelDlg::paintEvent(QPaintEvent* event) {
    const QRect area = PictureArea();
    // The paint works in the picture area's own coordinates.
    PaintFrame frame = CurrentFrame();
    frame.region = event->region().translated(-area.topLeft());
    if (animation.Playing() && animation.FrameNumber() > 0) {
        frame.animationFrame = &animation.Frame();
        frame.animationIndex = animation.Index();
    }
    frame.repeat = crossFade.RepeatsPicture() || animationRepaintDue;
    animationRepaintDue = false;
    // The picture on screen may have changed: the player follows after the paint (it reads the file).
    if (!animationSyncDue) {
        animationSyncDue = true;
        QTimer::singleShot(0, this, [this] { SyncAnimation(); });
    }
    // Under the docked bar: the background, should the bar ever leave a gap.
    const QRect strip(0, 0, width(), area.top());
    const auto fillStrip = [&](QPainter& painter) {
        if (!strip.isEmpty() && event->region().intersects(strip)) painter.fillRect(strip, bkBrush);
    };
    if (!FadesOn()) {
        frameBuffer = QImage();
        crossFade.End();
        QPainter painter(this);
        fillStrip(painter);
        painter.translate(area.topLeft());
        pictureView.OnPaint(painter, frame);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    if (frameBuffer.size() != pixels) {
        // A new frame is painted whole.
        frameBuffer = QImage(pixels, QImage::Format_RGB32);
        frameBuffer.setDevicePixelRatio(ratio);
        frameBuffer.fill(ToQColor(settings.BkColor));
        frame.region = QRegion();
    }
    {
        QPainter framePainter(&frameBuffer);
        pictureView.OnPaint(framePainter, frame);
    }
    QPainter painter(this);
    fillStrip(painter);
    painter.translate(area.topLeft());
    crossFade.Draw(painter, frameBuffer);
}

// The slide sound of SlideSoundNr: a built-in sound, or the user's own file.
void CVantrelDlg::PlaySlideSound() {
    // The sound resources from Projector to Whoosh.
    static constexpr std::array<int, slide_sound::LastBuiltIn - slide_sound::FirstBuiltIn + 1> BuiltIn{185, 187, 183,
                                                                                                       184, 186, 182};
    const int number = settings.SlideSoundNr;
    if (number >= slide_sound::FirstBuiltIn && number <= slide_sound::LastBuiltIn) {
        platform.sound.PlayResource(BuiltIn[static_cast<size_t>(number - slide_sound::FirstBuiltIn)]);
    } else if (number == slide_sound::OwnFile && IsRegularFile(settings.SlideSoundFile, MaxSoundFileBytes)) {
        // Only a regular file: a FIFO or device would hang the player.
        platform.sound.PlayFile(settings.SlideSoundFile);
    }
}

// Pointer hiding: the system's show count, over a blank cursor on this window.
int CVantrelDlg::ShowCursor(bool show) {
    cursorDisplayCount += show ? 1 : -1;
    setCursor(cursorDisplayCount < 0 ? QCursor(Qt::BlankCursor) : pictureCursor);
    return cursorDisplayCount;
}

void CVantrelDlg::ShowPointer() {
    if (pointerHidden && ShowCursor(true) > -1) pointerHidden = false;
}

void CVantrelDlg::CheckPointerHide() {
    if (ZoomMode()) return;
    if (!settings.HideMouseOnInactive) return;
    if (++inactiveSeconds < settings.InactiveMouseSec) return;
    const QPoint cursor = QCursor::pos();
    const QWidget* active = QApplication::activeWindow();
    if (pointerHidden) return;
    if (!isVisible() || !frameGeometry().contains(cursor)) return;
    if (toolbar && toolbar->frameGeometry().contains(cursor)) return;
    if (active != this && active != toolbar.get()) return;
    if (ShowCursor(false) < 0) pointerHidden = true;
}

bool CVantrelDlg::ZoomMode() const { return toolbar && toolbar->zoomMode; }

// SlideShowHost and PicturePainterHost: the toolbar's part goes to the toolbar.
void CVantrelDlg::SetRunState(bool running) {
    if (toolbar) toolbar->SetRunState(running);
    // A running show has no input to keep the screen awake.
    if (platform.idle)
        running ? platform.idle->Inhibit(QStringLiteral("Slide show running")) : platform.idle->Release();
}
void CVantrelDlg::SetProgressRange(int seconds) {
    if (toolbar) toolbar->SetProgressRange(seconds);
}
void CVantrelDlg::StepProgress() {
    if (toolbar) toolbar->StepProgress();
}
void CVantrelDlg::SetStatusText(const QString& text, bool append) {
    if (toolbar) toolbar->SetStatusText(text, append);
}
void CVantrelDlg::RestoreStatusText() {
    if (toolbar) toolbar->RestoreStatusText();
}
void CVantrelDlg::SetSpeedText(int seconds) {
    if (toolbar) toolbar->SetSpeedText(seconds);
}
// A move to another picture repaints the old and the new picture and caption only, where the
// background around them stays as it is; anything else repaints the whole window.
void CVantrelDlg::InvalidatePicture() {
    if (stepping && !fadeCut && FadesOn() && isVisible() && !frameBuffer.isNull()) {
        // The fade starts from what the screen shows now, a fade in its middle included.
        QImage leaving = frameBuffer;
        if (crossFade.Running()) {
            leaving = frameBuffer.copy();
            QPainter blend(&leaving);
            crossFade.Draw(blend, frameBuffer);
        }
        crossFade.Start(std::move(leaving), transition::FadeLength(settings.TransitionMs));
        update();
        return;
    }
    if (const std::optional<QRegion> region = pictureView.StepRegion(CurrentFrame(), this)) {
        pictureView.ExpectStep();
        update(region->translated(PictureArea().topLeft()));
    } else {
        update();
    }
}
void CVantrelDlg::PumpMessages() { pump.Pump(); }
bool CVantrelDlg::IsViewOff() { return toolbar && toolbar->viewOff; }
void CVantrelDlg::ToggleView() {
    if (toolbar) toolbar->TogglePictureView();
}
bool CVantrelDlg::HasToolbar() { return toolbar != nullptr; }
bool CVantrelDlg::ToolbarAutoHide() { return toolbar ? toolbar->GetAutoHide() : settings.AutoHide != 0; }
int CVantrelDlg::ToolbarHeight() { return toolbar ? toolbar->DockedHeight() : 0; }
void CVantrelDlg::InvalidateWindow() { update(); }

// AppBarNotifyTarget.
void CVantrelDlg::OnAboutKey() { dispatcher.Dispatch(Command::About, AboutOwnedByToolbar); }

// With the picture view off this window is hidden; the bar holds the keyboard so that its keys
// (Escape brings the view back) keep working.
void CVantrelDlg::TakeFocus() {
    if (IsViewOff() && toolbar) {
        toolbar->TakeKeyboard();
        return;
    }
    activateWindow();
    setFocus();
}

void CVantrelDlg::KeepToolbarAbove() {
    if (toolbar && isVisible()) toolbar->StayAbove();
}

void CVantrelDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Each activation and full-screen change lets the window manager restack this window, perhaps
    // above the bar.
    if ((event->type() == QEvent::ActivationChange && isActiveWindow()) || event->type() == QEvent::WindowStateChange)
        KeepToolbarAbove();
}
void CVantrelDlg::SetZoomCursor(const QCursor& cursor) {
    pictureCursor = cursor;
    if (cursorDisplayCount >= 0) setCursor(pictureCursor);
}

void CVantrelDlg::CreateToolbar() {
    if (toolbar) {
        platform.prompts.MessageBox(this, QStringLiteral("I will only allow for one appbar for this example"),
                                    QString(), MessageButtons::Ok, MessageIcon::None);
        return;
    }
    // The bar is this window's transient: stacked above it also where the window covers the screen.
    toolbar = std::make_unique<CAppBarDlg>(platform, platform.appBars, this);
    toolbar->SetNotifyTarget(this, 0);
}
// The switch, then the bar slides into view (auto-hide now on) or away.
void CVantrelDlg::SetToolbarAutoHide(bool on) {
    if (!toolbar) return;
    toolbar->SetAutoHide(on);
    if (!toolbar) return;
    if (settings.AutoHide)
        toolbar->Unhide();
    else
        toolbar->Hide();
}
void CVantrelDlg::PlaceOnShowScreen() {
    QScreen* screen = ShowScreen(startPointer, settings.ShowScreen);
    if (!screen) return;
    const QRect target = screen->geometry();
    if (platform.appBars.ScreenRect() != target) {
        platform.appBars.SetScreenRect(target);
        if (toolbar) toolbar->FollowScreen();
    }
    if (geometry() == target && QWidget::screen() == screen) return;
    // A full-screen window stays on its screen: it is a normal window while it moves.
    const Qt::WindowStates states = windowState();
    if (states & Qt::WindowFullScreen) setWindowState(states & ~Qt::WindowFullScreen);
    setScreen(screen);
    setGeometry(target);
    clientRect = QRect(QPoint(0, 0), target.size());
    if (states & Qt::WindowFullScreen) setWindowState(states);
    KeepToolbarAbove();
    update();
}

void CVantrelDlg::WatchScreens() {
    // Queued: the desktop has settled its screens by the time the window moves.
    const auto follow = [this] { PlaceOnShowScreen(); };
    const auto watch = [this, follow](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, follow, Qt::QueuedConnection);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(
        qApp, &QGuiApplication::screenAdded, this,
        [watch, follow](QScreen* screen) {
            watch(screen);
            follow();
        },
        Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::screenRemoved, this, follow, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, follow, Qt::QueuedConnection);
}

void CVantrelDlg::UnhideToolbar() {
    if (toolbar) toolbar->Unhide();
}
// The owner is the window the box must stand above: the main window, or the toolbar for its F1.
void CVantrelDlg::ShowAboutBox(QWidget* owner) {
    CAboutDlg about(platform.desktop, owner);
    platform.prompts.Exec(about);
}

// The options exchange: the settings go into the dialog and, after OK, back; then they are stored,
// the background follows, the list is re-sorted when its order changed, and the show runs on.
bool CVantrelDlg::ShowOptions() {
    ShowPointer();
    COptionsDlg dialog(platform, this);
    const std::int32_t sortType = settings.SortType;
    const std::int32_t sortDesc = settings.SortDesc;
    bool confirmed = false;
    WithShowStopped([&] {
        dialog.CopyFrom(settings);
        if (platform.prompts.Exec(dialog) != QDialog::Accepted) return;
        confirmed = true;
        dialog.CopyTo(settings);
        // Pictures decoded the other way stand wrong now: each is decoded again when next shown.
        if ((settings.ExifOrientation != 0) != StoredOrientationApplied()) {
            SetStoredOrientationApplied(settings.ExifOrientation != 0);
            pictureView.Cache().ForgetDecoded();
        }
        bkBrush = ToQColor(settings.BkColor);
        PlaceOnShowScreen();
        if (!settings.WriteSettings(platform.profile))
            platform.prompts.MessageBox(this,
                                        QStringLiteral("Could not save the settings: the settings file cannot be "
                                                       "written (read-only folder or disk full)."),
                                        QString(), MessageButtons::Ok, MessageIcon::Error);
        if (settings.SortType != sortType || settings.SortDesc != sortDesc) slideShow.SortPictures();
    });
    return confirmed;
}

// The caption dialog for one picture. After OK only the old and the new caption's bands are
// repainted; where they cannot be known (the picture is not the one on screen) the whole window is.
Repaint CVantrelDlg::EditCaption(CPictureItem& item) {
    CPictureTextDlg dialog(this);
    dialog.text = item.caption;
    dialog.placement = item.placement;
    if (platform.prompts.Exec(dialog) != QDialog::Accepted) return Repaint::Nothing();
    const std::optional<QRegion> before = pictureView.CaptionRegion(item, this);
    item.caption = dialog.text;
    item.placement = dialog.placement;
    const std::optional<QRegion> after = pictureView.CaptionRegion(item, this);
    if (!before || !after) return Repaint::Whole();
    return Repaint::Only((*before | *after).translated(PictureArea().topLeft()));
}

// LoaderHost.
QWidget* CVantrelDlg::OwnerWindow() { return this; }
void CVantrelDlg::SetPainting(bool on) { pictureView.painting = on; }

void CVantrelDlg::LoadPicturesFromFolder() {
    const LoadScope loading(*this);
    const QString status = toolbar ? toolbar->statusText : QString();
    // A cancelled folder question leaves the status line as it was.
    if (!loader.LoadPicturesFromFolder()) SetStatusText(status);
}
void CVantrelDlg::LoadPictureList(const QStringList& paths) {
    const LoadScope loading(*this);
    loader.LoadPictureList(paths, false);
}
void CVantrelDlg::ClearSlideShow() { loader.ClearSlideShow(); }
void CVantrelDlg::FindAndLoadPictures() {
    const LoadScope loading(*this);
    FileFindRunner findDialog(platform, this);
    loader.LoadFoundPictures(findDialog);
}

void CVantrelDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Dropped files are inserted one by one at the current position, the first dropped first.
void CVantrelDlg::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    const auto drop = [this, paths] {
        const LoadScope loading(*this);
        loader.OnDropFiles(paths);
    };
    if (!DeferDuringLoad(drop)) drop();
}

// Slide show files.
namespace {
const QString SlideShowFilter = QStringLiteral("VTL file (*.vtl);;All Files (*)");
const QString SlideShowErrorText = QStringLiteral("Error in the slideshow definiton file!");
}  // namespace

void CVantrelDlg::SaveSlideShow() {
    const FileDialogRequest request{QStringLiteral("Save VTL -Slide Show file"),
                                    SlideShowFilter,
                                    QStringLiteral("vtl"),
                                    QString(),
                                    QStringLiteral("Untitled.vtl"),
                                    true};
    const std::optional<QString> path = platform.prompts.GetSaveFileName(this, request);
    if (!path) return;
    WaitCursor wait;
    CSlideShowFile file;
    file.SetPath(*path);
    QString reason;
    // The old file stays when the write fails; the user hears why.
    if (!file.Write(slideShow.Pictures(), &reason))
        platform.prompts.MessageBox(this, QStringLiteral("Could not save the slide show %1:\n%2").arg(*path, reason),
                                    QString(), MessageButtons::Ok, MessageIcon::Error);
}

void CVantrelDlg::OpenSlideShow() {
    const FileDialogRequest request{
        QStringLiteral("Open VTL -Slide Show file"), SlideShowFilter, QString(), QString(), QString(), true};
    const std::optional<QString> path = platform.prompts.GetOpenFileName(this, request);
    if (!path) return;
    LoadSlideShowFile(*path);
}

void CVantrelDlg::LoadSlideShowFile(const QString& path) {
    const LoadScope loading(*this);
    WaitCursor wait;
    CSlideShowFile file;
    file.SetPath(path);
    QStringList lines;
    if (!file.Read(lines)) return;
    if (!loader.LoadPictureList(lines, true))
        platform.prompts.MessageBox(this, SlideShowErrorText, QString(), MessageButtons::Ok, MessageIcon::None);
}

// Pictures out.
void CVantrelDlg::SetAsWallpaper() { output.SetAsWallpaper(CommandPicture()); }
void CVantrelDlg::SaveAsBitmap() { output.SaveAsBitmap(CommandPicture()); }
void CVantrelDlg::PrintPicture() { output.PrintPicture(CommandPicture(), slideShow); }

}  // namespace vantrel
