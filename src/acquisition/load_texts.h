#pragma once

#include <QString>

#include <cstdint>
#include <ctime>

namespace vantrel {

// The texts a load shows while it works.

// The wait dialog's line before each directory entry: the folders met (when more than one), the
// pictures found so far (when any) and the memory figure (when above 0).
QString ProgressText(std::int32_t folderCount, std::int32_t usedMemKb, int pictureCount);

// The toolbar's text after each picture appended.
QString FetchingStatusText(int pictureCount, std::int32_t usedMemKb);

// The toolbar's text after a load that found no picture in `where`; `inSubFolders` counts those its
// sub-folders hold while sub-folders are not sought (0: none, or not counted).
QString NothingFoundText(const QString& where, int inSubFolders);

// "month/day/year hour:minute" of a time in local time, two-digit fields except the year.
QString DateText(std::time_t time);
// The same text of a local time already broken down.
QString DateText(const std::tm& local);

}  // namespace vantrel
