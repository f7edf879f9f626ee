#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QPrinter;
class QWidget;

namespace vantrel {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// What an open or save dialog shows and proposes.
struct FileDialogRequest {
    QString title;
    QString filter;         // Qt filter text, e.g. "Slide show files (*.vtl);;All files (*)"
    QString defaultSuffix;  // added when the user types a name without one
    QString directory;      // start folder; empty = the current folder
    QString fileName;       // proposed name
    bool confirmOverwrite = true;
};

// Every question, message and modal dialog of the program goes through here, so that tests can
// answer them and read their exact texts.
class Prompts {
public:
    virtual ~Prompts() = default;

    // An empty caption means the program's name.
    virtual MessageAnswer MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                     MessageButtons buttons, MessageIcon icon) = 0;

    // Runs one of the program's own modal dialogs and returns its result (QDialog::Accepted or
    // Rejected). Tests fill the dialog's controls and choose the result instead.
    virtual int Exec(QDialog& dialog) = 0;

    virtual std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
    virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) = 0;
    // The print dialog for the given printer; true when the user chose to print.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // Shows a popup menu at a screen point; the chosen action, or none.
    virtual QAction* ExecMenu(QMenu& menu, const QPoint& globalPos) = 0;
};

}  // namespace vantrel
