#pragma once

#include "acquisition/event_pump.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel {

// The modeless "Wait..." window of a load: a status line and a Cancel button. Its owner is
// disabled from Create until the window is destroyed, so only this window takes input. Cancel,
// Escape, Return (Cancel is the default button) and the close button only mark the load as
// cancelled; the load reads the mark with CheckCancel and destroys the window itself.
class CWaitDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 113;
    static constexpr int DefaultCaptionId = 114;
    static constexpr int IDC_PROGRESS = 1003;
    static constexpr int IDC_STATUS = 1005;
    // The status line shows the newest text at most this often, in milliseconds, so that its
    // repaint does not slow a fast scan; Status() is always the newest text.
    static constexpr int StatusRefreshMs = 40;

    // captionId: a string of the program's table; 0 = "Wait...".
    explicit CWaitDlg(int captionId = 0);
    ~CWaitDlg() override;

    // Disables the owner (the window of `parent`) when it is enabled, places this window centred
    // over it and shows it when `show` is set. Always succeeds here; false is kept for a
    // window that could not be made.
    bool Create(QWidget* parent, bool show);
    void Show(bool show);
    void SetStatus(const QString& text);
    // The progress line of a load (ProgressText): a scan sets it before every directory entry, so
    // it is made into text only when it is shown or asked for.
    void SetProgress(std::int32_t folderCount, std::int32_t usedMemKb, int pictureCount);
    // The newest text.
    const QString& Status() const;
    // Dispatches the pending events (at most once every EventPump::DefaultInterval: a scan asks
    // for every entry), then returns whether Cancel was pressed since the last call, and forgets
    // it.
    bool CheckCancel();
    // Enables the owner again when Create disabled it, and hides the window.
    void DestroyWindow();

    // The Cancel command: marks the load as cancelled, the window stays.
    void OnCancel() { cancelled = true; }

protected:
    void reject() override { OnCancel(); }  // Escape
    void accept() override {}               // the OK command does nothing
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowNewestStatus();
    void FitStatusLine();
    // Shows the newest status now, or once StatusRefreshMs have passed since the last change.
    void ShowSoon();

    QLabel* statusLine = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancelButton = nullptr;
    QPointer<QWidget> owner;
    bool ownerDisabled = false;
    bool created = false;
    bool cancelled = false;
    struct Counts {
        std::int32_t folderCount = 0;
        std::int32_t usedMemKb = 0;
        int pictureCount = 0;
    };
    mutable QString status;
    bool statusIsCounts = false;         // the status is the text of `counts`
    mutable bool countsPending = false;  // ... not made yet
    Counts counts;
    QElapsedTimer statusClock;  // since the status line last changed
    EventPump pump;
    QTimer statusTimer;  // shows a text that came too soon after the last one
};

}  // namespace vantrel
