#pragma once

#include "acquisition/folder_browser.h"

namespace vantrel {

// A folder browser that opens on a start folder, selected and shown as the status text; the
// status text then follows the selection.
class CStartFolderBrowser : public CFolderBrowser {
public:
    CStartFolderBrowser(Prompts& prompts, QWidget* owner, int titleId);

    void SetStartFolder(const QString& folder) { startFolder = folder; }

protected:
    void OnInitialized() override;
    void OnSelChanged(const QString& folder) override;

private:
    QString startFolder;
};

}  // namespace vantrel
