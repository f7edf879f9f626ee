/*
 * Shows the program's questions as blocking Qt dialogs and turns cancelling into an empty
 * optional, false or a plain answer.
 */
#pragma once

#include "platform/prompts.h"

namespace vantrel {

// Prompts over Qt's own dialogs (QMessageBox, QFileDialog, QColorDialog, QFontDialog, QPrintDialog).
class DialogPrompts final : public Prompts {
public:
    // An Ok-only text that contains a tab gets a box that keeps its columns.
    MessageAnswer MessageBox(QWidget* parent, const QString& text, const QString& caption, MessageButtons buttons,
                             MessageIcon icon) override;
    int Exec(QDialog& dialog) override;
    std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
    // A page range already set in the printer limits what the dialog offers.
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    QAction* ExecMenu(QMenu& menu, const QPoint& globalPos) override;
};

}  // namespace vantrel
