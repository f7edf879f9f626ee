#pragma once

#include "acquisition/folder_browser.h"

namespace vantrel {

// A folder browser that opens on a start folder, selected and shown as the status text; the
// status text then follows the selection.
class CStartFolderBrowser : public CFolderBrowser {
public:
    CStartFolderBrowser(Prompts& prompts, QWidget* owner, int titleId);

    // Any stored form: trailing or doubled "/" are dropped.
    void SetStartFolder(const QString& folder);

protected:
    void OnInitialized() override;
    void OnSelChanged(const QString& folder) override;

private:
    QString startFolder;
};

}  // namespace vantrel
