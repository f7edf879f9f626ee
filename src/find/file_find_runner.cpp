#include "find/file_find_runner.h"

#include "find/file_find_dlg.h"
#include "platform/platform.h"

namespace vantrel {

FileFindRunner::FileFindRunner(Platform& platform, QWidget* owner) : platform(platform), owner(owner) {}

bool FileFindRunner::Run(QString& searchPath, bool& addToSlideShow, QStringList& selectedFiles) {
    // The dialog remembers its placement when it is destroyed, at the end of this call.
    CFileFindDlg dialog(platform, owner);
    dialog.searchPath = searchPath;
    if (platform.prompts.Exec(dialog) != QDialog::Accepted) return false;
    searchPath = dialog.searchPath;
    addToSlideShow = dialog.addToSlideShow;
    selectedFiles = dialog.selectedFiles;
    return true;
}

}  // namespace vantrel
