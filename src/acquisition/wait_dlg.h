#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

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
    const QString& Status() const { return status; }
    // Dispatches the pending events (at most once every PumpIntervalMs: a scan asks for every
    // file, and the window's own pump follows), then returns whether Cancel was pressed since the
    // last call, and forgets it.
    bool CheckCancel();
    static constexpr int PumpIntervalMs = 10;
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

    QLabel* statusLine = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancelButton = nullptr;
    QPointer<QWidget> owner;
    bool ownerDisabled = false;
    bool created = false;
    bool cancelled = false;
    QString status;
    QElapsedTimer statusClock;  // since the status line last changed
    QElapsedTimer pumpClock;    // since CheckCancel last dispatched events
    QTimer statusTimer;         // shows a text that came too soon after the last one
};

}  // namespace vantrel
