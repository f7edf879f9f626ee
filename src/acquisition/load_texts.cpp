/*
 * Builds the texts shown while pictures are sought and loaded, and the date text of a file. The
 * functions keep no state; numbers that say nothing yet are mostly left out of the wording.
 */
#include "acquisition/load_texts.h"

#include <cstdio>

namespace vantrel {

QString ProgressText(std::int32_t folderCount, std::int32_t usedMemKb, int pictureCount) {
    QString text;
    text.reserve(64);
    // With 3 folders, 2048 Kb and 12 pictures the text is "Seeking 3 folders \nFetching 12
    // pictures... (Used mem:2048 Kb)"; a single folder gets no first line.
    if (folderCount > 1)
        text += QLatin1String("Seeking ") + QString::number(folderCount) + QLatin1String(" folders \n");
    if (pictureCount >= 1)
        text += QLatin1String("Fetching ") + QString::number(pictureCount) + QLatin1String(" pictures... ");
    else
        text += QLatin1String("Fetching pictures... ");
    if (usedMemKb > 0) text += QLatin1String("(Used mem:") + QString::number(usedMemKb) + QLatin1String(" Kb)");
    return text;
}

QString FetchingStatusText(int pictureCount, std::int32_t usedMemKb) {
    // Unlike ProgressText, this shows both numbers even when they are 0.
    return QLatin1String("Fetching ") + QString::number(pictureCount) + QLatin1String(" pictures... (Used mem:") +
           QString::number(usedMemKb) + QLatin1String(" Kb)");
}

QString DateText(std::time_t time) {
    std::tm local{};
    // The conversion fails for a time whose year does not fit; the text is then empty.
    if (!localtime_r(&time, &local)) return {};
    return DateText(local);
}

QString DateText(const std::tm& local) {
    char text[64];
    // tm counts months from 0 and years from 1900: month 2, day 5, year 124 at 9:07 gives
    // "03/05/2024 09:07".
    std::snprintf(text, sizeof text, "%.2d/%.2d/%d %.2d:%.2d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}

QString NothingFoundText(const QString& where, int inSubFolders) {
    QString text = QStringLiteral("No pictures found in %1").arg(where);
    if (inSubFolders > 0)
        text += QStringLiteral(" (its sub-folders hold %1; turn on sub-folders in the options)").arg(inSubFolders);
    return text;
}

}  // namespace vantrel
