#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The find dialog as the loader sees it.
class FindPicturesDialog {
public:
    virtual ~FindPicturesDialog() = default;
    // Shows the dialog modally, opening on `searchPath`. True when it ended with OK; then
    // searchPath is the folder searched, addToSlideShow whether the files are to be added to the
    // current slide show, and selectedFiles the chosen files' full paths in list order.
    virtual bool Run(QString& searchPath, bool& addToSlideShow, QStringList& selectedFiles) = 0;
};

}  // namespace vantrel
