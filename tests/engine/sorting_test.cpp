/*
 * Checks how a slide show decides which picture stands at a position. Sorting leaves the list
 * itself alone and writes a position into each picture's order; LookupPicture() then finds the
 * picture that holds a given position. Fixed cases show the comparison rules, and large
 * pseudo-random lists are compared with a slow, plain version of the rule. With random sorting,
 * order serves as a mark instead: -1 means not yet drawn in this cycle, and a lookup draws a
 * picture and marks it. Expected draws come from the known sequence of MsvcRand.
 */
#include "engine/msvc_rand.h"
#include "engine/picture_sort.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"

#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace vantrel {
namespace {

struct Picture {
    QString path;
    std::int32_t writeTime = 0;
    QString sizeText;
};
Picture AtPath(const char* path) { return Picture{QString::fromUtf8(path), 0, QString()}; }
Picture OfSize(const char* size) { return Picture{QString(), 0, QString::fromLatin1(size)}; }
Picture WrittenAt(std::int32_t time) { return Picture{QString(), time, QString()}; }

struct Fixture {
    CVantrelSettings settings;
    test::RecordingHost host;
    CSlideShow show{settings, host};

    void Add(const Picture& picture) {
        auto item = std::make_unique<CPictureItem>();
        item->path = picture.path;
        // Without a slash lastIndexOf() gives -1, and mid(0) takes the whole text; "/x/b/c.jpg"
        // gives "c.jpg".
        item->name = picture.path.mid(picture.path.lastIndexOf('/') + 1);
        item->writeTime = picture.writeTime;
        item->sizeText = picture.sizeText;
        item->order = show.Pictures().Count();
        show.Pictures().Append(std::move(item));
    }
    void AddCount(int count) {
        for (int i = 0; i < count; ++i) Add({QStringLiteral("/p/%1.jpg").arg(i), 0, QString()});
    }
    // Element i is the position of picture i in the list, not the picture at position i: {2, 0, 1}
    // says that the first picture added is shown last.
    std::vector<int> Orders() const {
        std::vector<int> orders;
        for (int i = 0; i < show.Pictures().Count(); ++i) orders.push_back(show.Pictures().At(i).order);
        return orders;
    }
};

TEST(SortPictures, AssignsPositionsByKey) {
    struct Case {
        const char* what;
        int sortType;
        int sortDesc;
        std::vector<Picture> pictures;
        std::vector<int> orders;
    };
    // In the size row 4294967296 wraps to 0 and ties with the empty text; the two take slots 0 and
    // 1 in list order, then 7, 12 and 4294967295 follow. In the date row -5 counts as 0 and
    // precedes the real 0, being earlier in the list. Descending order turns the keys round but
    // not the list order among equal ones: x, x, y gives 1, 2, 0.
    const Case cases[] = {
        {"capitals before small letters",
         sort_type::Name,
         0,
         {AtPath("/p/b.jpg"), AtPath("/p/A.jpg"), AtPath("/p/a.jpg")},
         {2, 0, 1}},
        {"name ignores the folder", sort_type::Name, 0, {AtPath("/x/b/c.jpg"), AtPath("/x/a/d.jpg")}, {0, 1}},
        {"same name keeps list order",
         sort_type::Name,
         1,
         {AtPath("/b/x.jpg"), AtPath("/a/x.jpg"), AtPath("/a/y.jpg")},
         {1, 2, 0}},
        {"path descending: folder b first", sort_type::Path, 1, {AtPath("/d/a/z.jpg"), AtPath("/d/b/a.jpg")}, {1, 0}},
        {"path is byte-wise, bytes unsigned",
         sort_type::Path,
         0,
         {AtPath("/p/é.jpg"), AtPath("/p/z.jpg"), AtPath("/p/Z.jpg")},
         {2, 1, 0}},
        {"name beyond ASCII byte-wise, whatever the folder",
         sort_type::Name,
         0,
         {AtPath("/é/b.jpg"), AtPath("/a/é.jpg"), AtPath("/a/z.jpg")},
         {0, 2, 1}},
        {"a prefix comes first", sort_type::Path, 0, {AtPath("/p/ab"), AtPath("/p/a")}, {1, 0}},
        {"equal sizes in list order", sort_type::Size, 0, {OfSize("10"), OfSize("5"), OfSize("10")}, {1, 0, 2}},
        {"equal sizes descending", sort_type::Size, 1, {OfSize("10"), OfSize("5"), OfSize("10")}, {0, 2, 1}},
        {"sizes by leading digits modulo 2^32",
         sort_type::Size,
         0,
         {OfSize("4294967296"), OfSize("12abc"), OfSize(""), OfSize("7"), OfSize("4294967295")},
         {0, 3, 1, 2, 4}},
        {"same second in list order", sort_type::Date, 0, {WrittenAt(100), WrittenAt(100), WrittenAt(50)}, {1, 2, 0}},
        {"dates compared unsigned; before 1970 reads 0",
         sort_type::Date,
         0,
         {WrittenAt(3), WrittenAt(-5), WrittenAt(0x7fffffff), WrittenAt(0)},
         {2, 0, 3, 1}},
        {"no sorting leaves the positions", sort_type::None, 0, {AtPath("/p/b"), AtPath("/p/a")}, {0, 1}},
        {"random leaves the positions", sort_type::Random, 0, {AtPath("/p/b"), AtPath("/p/a")}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        for (const Picture& picture : c.pictures) f.Add(picture);
        f.settings.SortType = c.sortType;
        f.settings.SortDesc = c.sortDesc;
        f.show.SetCurrent(1);
        f.show.SetPrevious(0);
        f.show.SortPictures();
        EXPECT_EQ(f.Orders(), c.orders);
        EXPECT_EQ(f.host.Take(), QStringList({"status [Sorting pictures...]", "status [ ]"}));
        EXPECT_EQ(f.show.Current(), 1);
        EXPECT_EQ(f.show.Previous(), 0);
        // With random sorting a lookup draws a picture instead of searching for the position, so
        // the reverse check does not apply.
        if (c.sortType == sort_type::Random) continue;
        for (int i = 0; i < static_cast<int>(c.orders.size()); ++i) EXPECT_EQ(f.show.LookupPicture(c.orders[i]), i);
    }
}

TEST(SortPictures, LookupAndThePictureOnScreen) {
    Fixture f;
    for (const char* path : {"/p/c", "/p/a", "/p/b"}) f.Add(AtPath(path));
    f.show.SetCurrent(2);
    EXPECT_EQ(f.show.PictureIndex(), 2);    // without sorting the position is the index
    EXPECT_EQ(f.show.LookupPicture(7), 0);  // no picture holds the position

    // After a re-sort the same position shows the picture now standing there.
    f.settings.SortType = sort_type::Path;
    f.show.SortPictures();
    // Ascending, c, a, b get the positions 2, 0, 1, so position 2 is c at index 0. Descending they
    // get 0, 2, 1, and position 2 is a at index 1.
    EXPECT_EQ(f.show.PictureIndex(), 0);
    f.settings.SortDesc = 1;
    f.show.SortPictures();
    EXPECT_EQ(f.show.PictureIndex(), 1);

    // An empty list also answers 0, the same value as for a position no picture holds, so the
    // result alone does not prove that a picture exists.
    Fixture empty;
    empty.settings.SortType = sort_type::Size;
    empty.show.SortPictures();
    EXPECT_EQ(empty.show.LookupPicture(0), 0);
    empty.settings.SortType = sort_type::Random;
    EXPECT_EQ(empty.show.DrawRandomPicture(), 0);
}

// The assignment rule stated directly: sort the keys (any order among equal ones), then give each
// picture, in list order, the first sorted slot that holds its key and is still free.
template <typename Key, typename Less>
std::vector<int> QuadraticPositions(const std::vector<Key>& keys, Less less) {
    std::vector<Key> sorted = keys;
    std::sort(sorted.begin(), sorted.end(), less);
    std::vector<bool> taken(sorted.size());
    std::vector<int> positions;
    // Keys 10, 5, 10 sort to 5, 10, 10: the first 10 takes slot 1, the 5 slot 0 and the second 10
    // slot 2.
    for (const Key& key : keys) {
        for (size_t k = 0; k < sorted.size(); ++k) {
            if (!taken[k] && sorted[k] == key) {
                taken[k] = true;
                positions.push_back(static_cast<int>(k));
                break;
            }
        }
    }
    return positions;
}

TEST(SortPictures, StableSortGivesTheFirstFreeSlotOfEachKey) {
    std::mt19937 random(7);
    for (const int desc : {0, 1}) {
        SCOPED_TRACE(desc);
        Fixture sizes;
        Fixture paths;
        std::vector<std::uint32_t> sizeKeys;
        std::vector<QByteArray> pathKeys;
        for (int i = 0; i < 400; ++i) {
            // With 25 sizes, and 24 paths further down, for 400 pictures, many keys are bound to
            // repeat, and ties are what this test is about.
            const std::uint32_t size = random() % 25;
            sizeKeys.push_back(size);
            sizes.Add({QString(), 0, QString::number(size)});
            const QByteArray path = "/" + QByteArray(1, "aAbB"[random() % 4]) + "/" + QByteArray::number(random() % 6);
            pathKeys.push_back(path);
            paths.Add({QString::fromLatin1(path), 0, QString()});
        }
        sizes.settings.SortType = sort_type::Size;
        paths.settings.SortType = sort_type::Path;
        sizes.settings.SortDesc = paths.settings.SortDesc = desc;
        sizes.show.SortPictures();
        paths.show.SortPictures();

        // Descending swaps the operands rather than negating the result: a negated less would call
        // equal keys smaller than each other, which std::sort does not allow.
        auto orderBy = [desc](const auto& a, const auto& b) { return desc ? b < a : a < b; };
        EXPECT_EQ(sizes.Orders(), QuadraticPositions(sizeKeys, orderBy));
        EXPECT_EQ(paths.Orders(), QuadraticPositions(pathKeys, orderBy));
    }
}

// Long texts that share a long prefix and differ far into them, some a prefix of others, some
// equal, with bytes above 127: the positions are still those of the rule, by path and by name.
TEST(SortPictures, LongTextsWithALongSharedPrefix) {
    std::mt19937 random(11);
    for (const int type : {sort_type::Path, sort_type::Name}) {
        for (const int desc : {0, 1}) {
            SCOPED_TRACE(testing::Message() << type << " " << desc);
            Fixture f;
            std::vector<QByteArray> keys;
            for (int i = 0; i < 300; ++i) {
                QByteArray name = "shared-name-start-";
                const int extra = static_cast<int>(random() % 40);
                // The two bytes of the accented letter are added as one piece, so a text is valid
                // UTF-8 and fromUtf8() loses none of the key.
                static const char* const pieces[] = {"a", "b", "\xc3\xa9"};  // an e with acute accent
                for (int c = 0; c < extra; ++c) name += pieces[random() % 3];
                const QByteArray folder = "/mnt/photos/shared/folder/" + QByteArray::number(random() % 3) + "/";
                f.Add({QString::fromUtf8(folder + name), 0, QString()});
                keys.push_back(type == sort_type::Path ? folder + name : name);
            }
            f.settings.SortType = type;
            f.settings.SortDesc = desc;
            f.show.SortPictures();
            // Unsigned bytes, a shorter text before the longer one it begins.
            auto orderBy = [desc](const QByteArray& a, const QByteArray& b) {
                // The expected order rests on CompareSortText() itself, so the test shows that
                // sorting agrees with that comparison. Equal texts give 0 and stay unordered, as
                // std::sort needs.
                const int c = CompareSortText(a, b);
                return desc ? c > 0 : c < 0;
            };
            EXPECT_EQ(f.Orders(), QuadraticPositions(keys, orderBy));
        }
    }
}

TEST(RandomOrder, EachPictureOnceInACycleWithTheRuntimeSequence) {
    // rand() from state 1 gives 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, ...;
    // modulo 3: 2, 2, 1, 1, 2, 1, 0, 0, 1: drawn ones are skipped, so the draws are 2, 1, 0 and,
    // in a new cycle, 0, 1.
    Fixture f;
    f.AddCount(3);
    // The positions 0, 1, 2 from AddCount() do not count as marks: a cycle starts with all
    // pictures undrawn. The argument 0 of the lookups plays no part in the choice.
    f.settings.SortType = sort_type::Random;
    const int expected[] = {2, 1, 0, 0, 1};
    const int picksAfter[] = {1, 2, 3, 1, 2};
    for (int draw = 0; draw < 5; ++draw) {
        EXPECT_EQ(f.show.LookupPicture(0), expected[draw]) << "draw " << draw + 1;
        EXPECT_EQ(f.show.RandomPicks(), picksAfter[draw]);
    }
    // The fifth draw is the second of the new cycle, so 0 and 1 are marked with their own index
    // and 2 is free again.
    EXPECT_EQ(f.Orders(), std::vector<int>({0, 1, -1}));  // drawn pictures carry a mark
    EXPECT_TRUE(f.host.log.isEmpty());
}

TEST(RandomOrder, MarksOverwrittenMidCycleReportTheErrorAndStartANewCycle) {
    Fixture f;
    f.AddCount(3);
    f.settings.SortType = sort_type::Random;
    EXPECT_EQ(f.show.LookupPicture(0), 2);  // one rand() call
    f.settings.SortType = sort_type::Name;
    // Sorting by name writes 0, 1, 2 over the marks while one draw is counted, so no picture looks
    // undrawn although the cycle is not complete.
    f.show.SortPictures();
    f.settings.SortType = sort_type::Random;
    f.host.Take();

    // 630 tries all hit marked pictures, the 631st runs the scan, which finds none; the new cycle
    // then draws with the next value.
    MsvcRand reference;
    // One value went to the draw above and 631 to the search that fails; the next one modulo 3 is
    // the expected picture.
    for (int i = 0; i < 1 + 631; ++i) reference.Next();
    const int expected = reference.Next() % 3;

    EXPECT_EQ(f.show.LookupPicture(0), expected);
    EXPECT_EQ(f.host.Take(), QStringList({"status [ Error in random sorting function!!! ]"}));
    EXPECT_EQ(f.show.RandomPicks(), 1);
    const std::vector<int> orders = f.Orders();
    EXPECT_EQ(std::count(orders.begin(), orders.end(), -1), 2);
}

TEST(RandomOrder, AfterTheTriesTheLastUndrawnPictureIsTaken) {
    // rand() never exceeds 32767, so with one more picture than that the last one is reached only
    // by the scan.
    Fixture f;
    // The indexes run to 32768, one beyond the largest value rand() gives, and the modulo changes
    // none of those values.
    const int n = 32769;
    f.AddCount(n);
    f.settings.SortType = sort_type::Random;
    // A pick count above 0 puts the show in the middle of a cycle, so the marks set by hand below
    // are not cleared before the draw.
    f.show.SetRandomPicks(1);
    f.show.Pictures().At(n - 1).order = -1;
    f.show.Pictures().At(5).order = -1;
    for (int i = 0; i < 32768; ++i)
        if (i != 5) f.show.Pictures().At(i).order = i;
    // Index 5 is reachable: the tries find it.
    EXPECT_EQ(f.show.DrawRandomPicture(), 5);
    EXPECT_EQ(f.show.DrawRandomPicture(), n - 1);
    EXPECT_EQ(f.show.Pictures().At(n - 1).order, n - 1);
    EXPECT_EQ(f.show.RandomPicks(), 3);
    EXPECT_TRUE(f.host.log.isEmpty());
}

TEST(RandomOrder, ThePictureOnScreenIsDrawnOncePerPosition) {
    Fixture f;
    f.AddCount(4);
    f.settings.SortType = sort_type::Random;
    f.show.SetCurrent(0);
    const int first = f.show.PictureIndex();
    EXPECT_EQ(f.show.PictureIndex(), first);  // a repaint or a picture command: the same picture
    EXPECT_EQ(f.show.RandomPicks(), 1);

    std::vector<int> shown{first};
    for (int i = 0; i < 3; ++i) {
        f.show.StepForward();
        shown.push_back(f.show.PictureIndex());
    }
    // The draws come in no sorted order, so they are sorted to show that four positions gave four
    // different pictures.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, std::vector<int>({0, 1, 2, 3}));

    // The list changed under the same position: a new draw.
    f.AddCount(1);
    f.show.PictureIndex();
    // The count is 1 and not 5, so the draw after the append belongs to a new cycle.
    EXPECT_EQ(f.show.RandomPicks(), 1);
}

}  // namespace
}  // namespace vantrel
