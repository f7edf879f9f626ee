#pragma once

#include "acquisition/find_pictures_dialog.h"

#include <QPointer>
#include <QWidget>

namespace vantrel {

struct Platform;

// Opens a fresh find dialog for each run, modally through the platform's prompts.
class FileFindRunner final : public FindPicturesDialog {
public:
    // `platform` must outlive the runner; `owner` is the dialog's parent window (may be null).
    FileFindRunner(Platform& platform, QWidget* owner);

    bool Run(QString& searchPath, bool& addToSlideShow, QStringList& selectedFiles) override;

private:
    Platform& platform;
    QPointer<QWidget> owner;
};

}  // namespace vantrel
