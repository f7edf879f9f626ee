#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

class CVantrelSettings;

// True when a setting that accepts the extension word is on. The word is compared without regard
// to case; leading dots are dropped first.
bool IsWantedExtension(const CVantrelSettings& settings, QStringView extension);

// The text after the last dot of a name or path; the whole text when it has no dot.
QStringView ExtensionWord(QStringView text);

}  // namespace vantrel
