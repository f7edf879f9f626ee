#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

class CVantrelSettings;

// True when the extension word is one of the spellings of a picture type (PictureTypes) whose Want
// setting is on and whose reader is built in. The word is compared without regard to case; leading
// dots are dropped first.
bool IsWantedExtension(const CVantrelSettings& settings, QStringView extension);

// The text after the last dot of a name or path; the whole text when it has no dot.
QStringView ExtensionWord(QStringView text);

}  // namespace vantrel
