#include "acquisition/wait_dlg.h"

#include "acquisition/load_texts.h"
#include "acquisition/resource_string.h"
#include "platform/dialog_units.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace vantrel {

namespace {
constexpr int ProgressLower = 0;
constexpr int ProgressUpper = 100;
}  // namespace

CWaitDlg::CWaitDlg(int captionId) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(LoadResourceString(captionId > 0 ? captionId : DefaultCaptionId).value_or(QString()));

    // The window as its template lays it out, in dialog units.
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(186, 39)));

    statusLine = new QLabel(QStringLiteral("Fetching pictures..."), this);
    statusLine->setObjectName(QStringLiteral("status"));
    statusLine->setGeometry(units.ToPixels(13, 3, 158, 16));
    statusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusLine->setWordWrap(true);  // the counts and the memory figure wrap instead of being cut
    status = statusLine->text();

    progress = new QProgressBar(this);
    progress->setGeometry(units.ToPixels(15, 15, 154, 6));
    progress->setRange(ProgressLower, ProgressUpper);
    progress->setValue(ProgressLower);
    progress->setTextVisible(false);
    progress->hide();

    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    cancelButton->setGeometry(units.ToPixels(67, 24, 50, 14));
    cancelButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &CWaitDlg::OnCancel);

    statusTimer.setSingleShot(true);
    connect(&statusTimer, &QTimer::timeout, this, &CWaitDlg::ShowNewestStatus);
}

CWaitDlg::~CWaitDlg() { DestroyWindow(); }

bool CWaitDlg::Create(QWidget* parent, bool show) {
    owner = parent ? parent->window() : nullptr;
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        ownerDisabled = true;
    }
    // Not a child of the owner (a disabled parent disables its child windows), but kept above it.
    winId();
    if (owner && owner->windowHandle()) windowHandle()->setTransientParent(owner->windowHandle());
    const QRect area = owner                              ? owner->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect();
    if (area.isValid()) move(area.center() - rect().center());
    created = true;
    if (show) Show(true);
    return true;
}

void CWaitDlg::Show(bool show) {
    if (show) {
        ShowNewestStatus();
        QDialog::show();
        activateWindow();  // Escape and Return reach it at once
    } else {
        hide();
    }
}

void CWaitDlg::SetStatus(const QString& text) {
    status = text;
    statusIsCounts = false;
    countsPending = false;
    ShowSoon();
}

void CWaitDlg::SetProgress(std::int32_t folderCount, std::int32_t usedMemKb, int pictureCount) {
    const Counts newest{folderCount, usedMemKb, pictureCount};
    const bool same = newest.folderCount == counts.folderCount && newest.usedMemKb == counts.usedMemKb &&
                      newest.pictureCount == counts.pictureCount;
    if (same && statusIsCounts) return;  // the text stays
    counts = newest;
    statusIsCounts = true;
    countsPending = true;
    ShowSoon();
}

const QString& CWaitDlg::Status() const {
    if (countsPending) {
        status = ProgressText(counts.folderCount, counts.usedMemKb, counts.pictureCount);
        countsPending = false;
    }
    return status;
}

void CWaitDlg::ShowSoon() {
    if (statusTimer.isActive()) return;  // it shows the newest text
    const qint64 shownFor = statusClock.isValid() ? statusClock.elapsed() : StatusRefreshMs;
    if (shownFor >= StatusRefreshMs)
        ShowNewestStatus();
    else
        statusTimer.start(static_cast<int>(StatusRefreshMs - shownFor));
}

// The status text is shown whole: where it needs more lines than its place has, the place grows
// and the window with it, the controls below moving down.
void CWaitDlg::FitStatusLine() {
    const int grow = statusLine->heightForWidth(statusLine->width()) - statusLine->height();
    if (grow <= 0) return;
    statusLine->resize(statusLine->width(), statusLine->height() + grow);
    progress->move(progress->x(), progress->y() + grow);
    cancelButton->move(cancelButton->x(), cancelButton->y() + grow);
    setFixedSize(width(), height() + grow);
}

void CWaitDlg::ShowNewestStatus() {
    statusTimer.stop();
    statusLine->setText(Status());
    FitStatusLine();
    statusClock.start();
}

bool CWaitDlg::CheckCancel() {
    pump.Pump();
    const bool wasCancelled = cancelled;
    cancelled = false;
    return wasCancelled;
}

void CWaitDlg::DestroyWindow() {
    if (ownerDisabled && owner) owner->setEnabled(true);
    ownerDisabled = false;
    statusTimer.stop();
    if (created) hide();
    created = false;
}

void CWaitDlg::closeEvent(QCloseEvent* event) {
    // Closing the window asks the load to stop, like Cancel; the load closes it.
    event->ignore();
    OnCancel();
}

}  // namespace vantrel
