/*
 * Answers the program's modal questions without showing anything. Each call records what it was
 * asked where there is a list for it, then takes the next entry from the queue of its kind; a test
 * fills the queues beforehand and reads the records afterwards.
 */
#include "support/scripted_prompts.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace vantrel {

namespace {
// An entry serves one call and is then gone; an empty queue gives `fallback`.
template <typename T>
T TakeFront(std::deque<T>& queue, T fallback) {
    if (!queue.empty()) {
        fallback = std::move(queue.front());
        queue.pop_front();
    }
    return fallback;
}
}  // namespace

MessageAnswer ScriptedPrompts::MessageBox(QWidget*, const QString& text, const QString& caption, MessageButtons buttons,
                                          MessageIcon icon) {
    messages.push_back({text, caption, buttons, icon});
    // The answer that agrees to nothing where the buttons offer a choice.
    const MessageAnswer safe = buttons == MessageButtons::Ok      ? MessageAnswer::Ok
                               : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                                  : MessageAnswer::Cancel;
    return TakeFront(answers, safe);
}

int ScriptedPrompts::Exec(QDialog& dialog) {
    ++dialogsShown;
    // The handler leaves the queue before it runs, so a dialog opened from inside it gets the next
    // one.
    auto handler = TakeFront<std::function<int(QDialog&)>>(dialogHandlers, {});
    return handler ? handler(dialog) : QDialog::Rejected;
}

std::optional<QString> ScriptedPrompts::GetOpenFileName(QWidget*, const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return TakeFront<std::optional<QString>>(fileAnswers, std::nullopt);
}

// Shares its queue and its record with GetOpenFileName, so a test lists the answers in the order
// in which both are called.
std::optional<QString> ScriptedPrompts::GetSaveFileName(QWidget*, const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return TakeFront<std::optional<QString>>(fileAnswers, std::nullopt);
}

std::optional<QColor> ScriptedPrompts::ChooseColor(QWidget*, const QColor&) {
    return TakeFront<std::optional<QColor>>(colorAnswers, std::nullopt);
}

std::optional<QFont> ScriptedPrompts::ChooseFont(QWidget*, const QFont&) {
    return TakeFront<std::optional<QFont>>(fontAnswers, std::nullopt);
}

bool ScriptedPrompts::ChoosePrinter(QWidget*, QPrinter& printer) {
    auto handler = TakeFront<std::function<bool(QPrinter&)>>(printerHandlers, {});
    return handler ? handler(printer) : false;
}

QAction* ScriptedPrompts::ExecMenu(QMenu& menu, const QPoint&) {
    QStringList shown;
    // Texts are taken before the handler runs, since it gets the menu itself and could change it.
    for (const QAction* action : menu.actions()) shown << action->text();
    menusShown.push_back(shown);
    auto handler = TakeFront<std::function<QAction*(QMenu&)>>(menuHandlers, {});
    return handler ? handler(menu) : nullptr;
}

QStringList ScriptedPrompts::texts() const {
    QStringList result;
    for (const Shown& shown : messages) result << shown.text;
    return result;
}

}  // namespace vantrel
