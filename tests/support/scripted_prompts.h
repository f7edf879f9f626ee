#pragma once

#include "platform/prompts.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace vantrel {

// Prompts for tests: records every message text and answers from prepared queues. A message box
// with no prepared answer gets the safe one (Ok, No, Cancel); a dialog with no prepared handler is
// rejected; a file or colour question with no prepared answer is cancelled.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        QString text;
        QString caption;
        MessageButtons buttons;
        MessageIcon icon;
    };

    MessageAnswer MessageBox(QWidget* parent, const QString& text, const QString& caption, MessageButtons buttons,
                             MessageIcon icon) override;
    int Exec(QDialog& dialog) override;
    std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    QAction* ExecMenu(QMenu& menu, const QPoint& globalPos) override;

    QStringList texts() const;

    std::vector<Shown> messages;
    std::deque<MessageAnswer> answers;
    // Each handler answers one modal dialog, in order: it may fill the dialog and returns its result.
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    int dialogsShown = 0;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<std::optional<QFont>> fontAnswers;
    std::deque<std::function<bool(QPrinter&)>> printerHandlers;
    // Each handler picks from one menu (or returns none); every shown menu's texts are kept.
    std::deque<std::function<QAction*(QMenu&)>> menuHandlers;
    std::vector<QStringList> menusShown;
};

}  // namespace vantrel
