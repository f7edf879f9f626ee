#include "acquisition/folder_browser.h"

#include "acquisition/resource_string.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace vantrel {

CFolderBrowser::CFolderBrowser(Prompts& prompts, QWidget* owner, const QString& root, int titleId)
    : prompts(prompts), owner(owner), root(root) {
    SetTitle(titleId);
}

CFolderBrowser::~CFolderBrowser() = default;

void CFolderBrowser::SetOwner(QWidget* newOwner) {
    if (!IsOpen()) owner = newOwner;
}

void CFolderBrowser::SetRoot(const QString& newRoot) {
    if (!IsOpen()) root = newRoot;
}

void CFolderBrowser::SetTitle(int titleId) {
    if (IsOpen() || titleId <= 0) return;
    if (std::optional<QString> text = LoadResourceString(titleId)) title = *text;
}

void CFolderBrowser::SetTitleText(const QString& text) {
    if (!IsOpen()) title = text;
}

void CFolderBrowser::SetFlags(unsigned newFlags) {
    if (!IsOpen()) flags = newFlags;
}

bool CFolderBrowser::DoModal() {
    // The widget-based dialog: a native one could not carry the status line.
    QFileDialog box(owner, title);
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setFileMode(QFileDialog::Directory);
    box.setOption(QFileDialog::ShowDirsOnly);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    if (!root.isEmpty()) box.setDirectory(root);

    QLabel* status = nullptr;
    if (flags & BIF_STATUSTEXT) {
        status = new QLabel(&box);  // owned by the dialog
        status->setObjectName(QStringLiteral("statusText"));
        status->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    }

    dialog = &box;
    statusLine = status;
    // The selection follows a click on a folder, and entering a folder selects it.
    QObject::connect(&box, &QFileDialog::currentChanged, &box, [this](const QString& folder) {
        if (QFileInfo(folder).isDir()) OnSelChanged(folder);
    });
    QObject::connect(&box, &QFileDialog::directoryEntered, &box, [this](const QString& folder) {
        KeepInsideRoot(folder);
        OnSelChanged(folder);
    });
    OnInitialized();
    const int result = prompts.Exec(box);
    const QStringList chosen = box.selectedFiles();
    dialog = nullptr;
    statusLine = nullptr;

    if (result != QDialog::Accepted) return false;
    path.clear();
    if (!chosen.isEmpty() && QFileInfo(chosen.first()).isDir()) path = chosen.first();
    return true;
}

void CFolderBrowser::KeepInsideRoot(const QString& folder) {
    if (root.isEmpty() || !dialog) return;
    const QString inside = QDir::cleanPath(root);
    const QString entered = QDir::cleanPath(folder);
    if (entered != inside && !entered.startsWith(inside.endsWith(u'/') ? inside : inside + u'/'))
        dialog->setDirectory(inside);
}

void CFolderBrowser::SetSelection(const QString& folder) {
    if (!dialog || folder.isEmpty()) return;
    // Opened on the folder's parent with the folder selected, whether it was given with a trailing
    // "/" or not (a folder path given whole would open inside it, its name taken for a file).
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo info(clean);
    if (info.isRoot()) {
        dialog->setDirectory(clean);
        return;
    }
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
}

void CFolderBrowser::SetStatusText(const QString& text) {
    if (statusLine) statusLine->setText(text);
}

}  // namespace vantrel
