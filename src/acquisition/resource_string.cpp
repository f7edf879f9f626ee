/*
 * Looks up fixed interface texts by id in a compile-time table, scanned from the top.
 */
#include "acquisition/resource_string.h"

#include "platform/resource_ids.h"

namespace vantrel {

namespace {
struct StringEntry {
    int id;
    const char* text;
};
constexpr StringEntry StringTable[] = {
    {StringSelectFolderId, StringSelectFolder},
    {StringWaitId, StringWait},
};
}  // namespace

std::optional<QString> LoadResourceString(int id) {
    for (const StringEntry& entry : StringTable)
        if (entry.id == id) return QString::fromLatin1(entry.text);
    // CWaitDlg's constructor turns this into an empty window title.
    return std::nullopt;
}

}  // namespace vantrel
