#include "platform/dialog_prompts.h"

#include "platform/wait_cursor.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vantrel {

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

QFileDialog::Options Options(const FileDialogRequest& request) {
    QFileDialog::Options options;
    if (!request.confirmOverwrite) options |= QFileDialog::DontConfirmOverwrite;
    return options;
}

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOptions(Options(request));
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

// Around every question, dialog and menu: the normal pointer while it waits (also inside work that
// holds the wait cursor), and afterwards the window that had the keyboard before it (else the
// window it belongs to) is active and has the keyboard again. The window manager would otherwise
// pick a window itself when the dialog goes, and now and then that is none of ours.
class ModalScope {
public:
    explicit ModalScope(QWidget* parent)
        : before(QApplication::activeWindow()), owner(parent ? parent->window() : nullptr) {}
    ~ModalScope() {
        QWidget* window = before && before->isVisible() ? before.data() : owner.data();
        if (!window || !window->isVisible()) return;
        window->activateWindow();
        if (QWidget* focus = window->focusWidget())
            focus->setFocus(Qt::ActiveWindowFocusReason);
        else
            window->setFocus(Qt::ActiveWindowFocusReason);
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    const NormalCursorScope normal;
    QPointer<QWidget> before;
    QPointer<QWidget> owner;
};

// A text laid out in tab-aligned columns (the find dialog's help) in a box of its own: a message
// box wraps long lines at a width of its choosing, which breaks the columns mid-sentence. Each line
// stays whole; a box larger than the screen scrolls.
MessageAnswer ShowColumnedText(QWidget* parent, const QString& text, const QString& caption) {
    QDialog box(parent);
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral("Vantrel") : caption);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("text"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(label->fontMetrics().height() / 2);
    auto* scroll = new QScrollArea;
    scroll->setWidget(label);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(scroll);
    layout->addWidget(ok);
    const QSize wanted = label->sizeHint() + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0);
    const QRect screen =
        box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, wanted.width(), wanted.height());
    scroll->setMinimumSize(wanted.boundedTo(screen.size() * 9 / 10));
    box.exec();
    return MessageAnswer::Ok;
}

}  // namespace

MessageAnswer DialogPrompts::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                        MessageButtons buttons, MessageIcon icon) {
    const ModalScope modal(parent);
    if (buttons == MessageButtons::Ok && text.contains(u'\t')) return ShowColumnedText(parent, text, caption);
    QMessageBox box(ToQtIcon(icon), caption.isEmpty() ? QStringLiteral("Vantrel") : caption, text, ToQtButtons(buttons),
                    parent);
    switch (box.exec()) {
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        case QMessageBox::Cancel: return MessageAnswer::Cancel;
        default: break;
    }
    // Closing the box with Escape or its close button answers Cancel where there is one.
    return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
           : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                              : MessageAnswer::Cancel;
}

int DialogPrompts::Exec(QDialog& dialog) {
    const ModalScope modal(dialog.parentWidget());
    return dialog.exec();
}

std::optional<QString> DialogPrompts::GetOpenFileName(QWidget* parent, const FileDialogRequest& request) {
    const ModalScope modal(parent);
    return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> DialogPrompts::GetSaveFileName(QWidget* parent, const FileDialogRequest& request) {
    const ModalScope modal(parent);
    return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<QColor> DialogPrompts::ChooseColor(QWidget* parent, const QColor& initial) {
    const ModalScope modal(parent);
    const QColor color = QColorDialog::getColor(initial, parent);
    if (!color.isValid()) return std::nullopt;
    return color;
}

std::optional<QFont> DialogPrompts::ChooseFont(QWidget* parent, const QFont& initial) {
    const ModalScope modal(parent);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok) return std::nullopt;
    return font;
}

bool DialogPrompts::ChoosePrinter(QWidget* parent, QPrinter& printer) {
    const ModalScope modal(parent);
    QPrintDialog dialog(&printer, parent);
    // The pages the caller asked for are all the dialog offers.
    if (printer.toPage() > 0) dialog.setMinMax(printer.fromPage(), printer.toPage());
    return dialog.exec() == QDialog::Accepted;
}

QAction* DialogPrompts::ExecMenu(QMenu& menu, const QPoint& globalPos) {
    const ModalScope modal(menu.parentWidget());
    return menu.exec(globalPos);
}

}  // namespace vantrel
