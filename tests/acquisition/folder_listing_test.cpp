#include "acquisition/folder_listing.h"

#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel {
namespace {

QStringList Names(const FolderListing& listing) {
    QStringList names;
    for (const FolderListing::Entry& entry : listing.entries)
        names << (entry.name.isEmpty() ? QString::fromUtf8(listing.Bytes(entry)) : entry.name);
    return names;
}

// The order of names as texts: case folded first, then exactly.
QStringList TextOrder(QStringList names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

// ASCII folders are ordered on their bytes, others as texts; both must give the order of texts
// (punctuation between the capitals and the small letters is where a byte order would differ).
TEST(FolderListing, DotsFirstThenNamesInTextOrder) {
    const QStringList ascii = {"b.png", "B.png", "_a.png", "a.png", "A.png", "ab", "Ab", "a", "Z~", "z["};
    for (const QStringList& names : {ascii, ascii + QStringList({"é.png", "Éa", "ea"})}) {
        QTemporaryDir dir;
        for (const QString& name : names) ASSERT_TRUE(test::WriteBytes(dir.filePath(name), "x"));
        FolderListing listing;
        ASSERT_TRUE(listing.Read(dir.path() + '/', [](QStringView) { return false; }));
        EXPECT_EQ(Names(listing), QStringList({".", ".."}) + TextOrder(names)) << names.join(' ').toStdString();
    }
}

// Read with a poll, a large folder is ordered in steps (the poll is asked between them), the same
// order as read in one go; a poll that says stop ends the reading.
TEST(FolderListing, APolledReadGivesTheSameOrderAndCanBeStopped) {
    QTemporaryDir dir;
    constexpr int Files = 10000;
    for (int i = 0; i < Files; ++i) {
        const QString name = QStringLiteral("%1%2.png").arg(i % 3 ? "a" : "A").arg((i * 7919) % Files);
        ASSERT_TRUE(test::WriteBytes(dir.filePath(name), ""));
    }
    const auto noFacts = [](QStringView) { return false; };
    FolderListing whole, polled;
    ASSERT_TRUE(whole.Read(dir.path() + '/', noFacts));
    int polls = 0;
    ASSERT_TRUE(polled.Read(dir.path() + '/', noFacts, FolderListing::Names::All, [&] { return ++polls > 0; }));
    EXPECT_EQ(Names(polled), Names(whole));
    EXPECT_GT(polls, Files / FolderListing::PollEntries);  // also while ordering
    EXPECT_FALSE(polled.stopped);

    for (const int stopAt : {1, polls - 1}) {
        int asked = 0;
        EXPECT_FALSE(
            polled.Read(dir.path() + '/', noFacts, FolderListing::Names::All, [&] { return ++asked < stopAt; }));
        EXPECT_TRUE(polled.stopped) << stopAt;
    }
}

// A scan names only what it uses: the folders and the files it asked about.
TEST(FolderListing, NeededNamesAndFacts) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.filePath("keep.jpg"), "12345"));
    ASSERT_TRUE(test::WriteBytes(dir.filePath("skip.txt"), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("sub.jpg")));  // a link to a folder is a folder

    FolderListing listing;
    ASSERT_TRUE(listing.Read(
        dir.path() + '/', [](QStringView name) { return name.endsWith(u".jpg"); }, FolderListing::Names::Needed));
    ASSERT_EQ(Names(listing), QStringList({".", "..", "keep.jpg", "skip.txt", "sub", "sub.jpg"}));
    const auto& e = listing.entries;
    EXPECT_EQ(e[2].name, "keep.jpg");
    EXPECT_TRUE(e[2].wanted && e[2].facts.isRegular);
    EXPECT_EQ(e[2].facts.size, 5u);
    EXPECT_TRUE(e[3].name.isEmpty());
    EXPECT_FALSE(e[3].wanted);
    for (const size_t folder : {4u, 5u}) {
        EXPECT_EQ(e[folder].name, Names(listing)[static_cast<qsizetype>(folder)]);
        EXPECT_TRUE(e[folder].facts.isDirectory);
        EXPECT_FALSE(e[folder].wanted);
    }
    EXPECT_FALSE(listing.Read(dir.filePath("missing/"), [](QStringView) { return true; }));
}

}  // namespace
}  // namespace vantrel
