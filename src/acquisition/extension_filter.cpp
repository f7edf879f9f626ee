/*
 * Decides by a file's extension whether its picture type is wanted, and cuts that word from a
 * name.
 */
#include "acquisition/extension_filter.h"

#include "display/picture_types.h"
#include "persistence/vantrel_settings.h"

namespace vantrel {

bool IsWantedExtension(const CVantrelSettings& settings, QStringView extension) {
    while (extension.startsWith(u'.')) extension = extension.mid(1);
    const PictureType* type = PictureTypeOfExtension(extension);
    // `want` is a pointer to a settings member, read only once a type was found.
    return type && settings.*type->want != 0 && type->Available();
}

QStringView ExtensionWord(QStringView text) {
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

}  // namespace vantrel
