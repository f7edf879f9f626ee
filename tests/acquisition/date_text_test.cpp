#include "loader_fixture.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::LoaderFixture;

// Files written within one minute share their date text, and the next second of a new minute
// gets its own, also when a scan meets them in a row.
TEST(FolderScan, DateTextOfEachFileToTheMinute) {
    LoaderFixture f;
    const struct {
        const char* name;
        QDateTime written;
        const char* text;
    } files[] = {
        {"a.png", QDateTime(QDate(2021, 3, 4), QTime(5, 6, 0)), "03/04/2021 05:06"},
        {"b.png", QDateTime(QDate(2021, 3, 4), QTime(5, 6, 59)), "03/04/2021 05:06"},
        {"c.png", QDateTime(QDate(2021, 3, 4), QTime(5, 7, 0)), "03/04/2021 05:07"},
        {"d.png", QDateTime(QDate(2021, 3, 4), QTime(5, 6, 30)), "03/04/2021 05:06"},
        {"e.png", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "12/31/1999 23:59"},
    };
    for (const auto& file : files) {
        QFile out(f.Picture(file.name));
        ASSERT_TRUE(out.open(QIODevice::ReadWrite) && out.setFileTime(file.written, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(f.loader.ScanFolder(f.dir.path(), nullptr));
    ASSERT_EQ(f.show.Pictures().Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.show.Pictures().At(i).dateText, files[i].text) << files[i].name;
}

}  // namespace
}  // namespace vantrel
