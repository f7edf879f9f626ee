#pragma once

#include <QPointer>
#include <QString>

class QFileDialog;
class QLabel;
class QWidget;

namespace vantrel {

class Prompts;

// Asks for a folder in a folder dialog; open only during DoModal. Derived classes react to the
// dialog opening and to the selection moving. Setters have no effect while the dialog is open.
class CFolderBrowser {
public:
    static constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;
    static constexpr unsigned BIF_STATUSTEXT = 0x0004;  // a status text line under the folder view
    static constexpr unsigned BIF_RETURNFSANCESTORS = 0x0008;

    // root: the folder the user may not leave; empty = the whole file system. titleId: a string
    // of the program's table.
    CFolderBrowser(Prompts& prompts, QWidget* owner, const QString& root, int titleId);
    virtual ~CFolderBrowser();
    CFolderBrowser(const CFolderBrowser&) = delete;
    CFolderBrowser& operator=(const CFolderBrowser&) = delete;

    void SetOwner(QWidget* owner);
    void SetRoot(const QString& root);
    // An id of 0 or less, or one that is not in the string table, leaves the title as it is.
    void SetTitle(int titleId);
    void SetTitleText(const QString& text);
    void SetFlags(unsigned flags);

    const QString& Title() const { return title; }
    unsigned Flags() const { return flags; }

    // Shows the dialog; true when the user chose a folder (then in GetPath). Cancelled: false and
    // nothing changes.
    bool DoModal();
    const QString& GetPath() const { return path; }

    // Only while the dialog is open: selects a folder; shows a text in the status line.
    void SetSelection(const QString& folder);
    void SetStatusText(const QString& text);

protected:
    // The dialog is open and about to be shown.
    virtual void OnInitialized() {}
    // The selected folder moved; its path ("" when it has none).
    virtual void OnSelChanged(const QString& folder) { (void)folder; }

private:
    bool IsOpen() const { return dialog != nullptr; }
    // Keeps the dialog inside the root folder.
    void KeepInsideRoot(const QString& folder);

    Prompts& prompts;
    QPointer<QWidget> owner;
    QString root;
    QString title;
    unsigned flags = 0;
    QString path;
    QFileDialog* dialog = nullptr;  // the open dialog, owned by DoModal
    QLabel* statusLine = nullptr;   // child of the open dialog
};

}  // namespace vantrel
