/*
 * Holds a normalized start folder until OnInitialized hands it to the base folder browser.
 */
#include "acquisition/start_folder_browser.h"

#include <QDir>

namespace vantrel {

CStartFolderBrowser::CStartFolderBrowser(Prompts& prompts, QWidget* owner, int titleId)
    : CFolderBrowser(prompts, owner, QString(), titleId) {}

void CStartFolderBrowser::SetStartFolder(const QString& folder) {
    // cleanPath turns "/a//b/" into "/a/b"; an empty folder bypasses it and stays empty.
    startFolder = folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

void CStartFolderBrowser::OnInitialized() {
    SetSelection(startFolder);
    SetStatusText(startFolder);
}

void CStartFolderBrowser::OnSelChanged(const QString& folder) { SetStatusText(folder); }

}  // namespace vantrel
