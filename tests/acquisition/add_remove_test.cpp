/*
 * Checks how the loader changes the picture list: by dropped files, by single paths, from a find
 * dialog's results and by clearing. Each test sets up a LoaderFixture, calls its loader, then
 * reads the outcome from the show, the settings and the status texts the host recorded. A
 * picture's index in the list and its display position (order) are separate numbers, and
 * LookupPicture leads from the second to the first, so several tests check both.
 */
#include "acquisition/find_pictures_dialog.h"
#include "loader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vantrel {
namespace {

using test::LoaderFixture;

// Ten pictures already listed (files not needed), shown in list order or reversed.
void ListTen(LoaderFixture& f, bool reversed) {
    for (int i = 0; i < 10; ++i) {
        auto item = std::make_unique<CPictureItem>();
        item->name = QStringLiteral("old%1.png").arg(i);
        // Reversed, old0 gets position 9 and old9 gets position 0, so display position 2 belongs
        // to old7.
        item->order = reversed ? 9 - i : i;
        f.show.Pictures().Append(std::move(item));
    }
}

TEST(DropPictures, OneOnAnEmptyListBecomesTheCurrentPicture) {
    LoaderFixture f;
    const QString path = f.Picture("drop.jpg");

    f.loader.OnDropFiles({path});

    ASSERT_EQ(f.show.Pictures().Count(), 1);
    EXPECT_EQ(f.show.Current(), 0);
    const CPictureItem& item = f.show.Pictures().At(0);
    EXPECT_EQ(item.name, "drop.jpg");
    EXPECT_EQ(item.order, 0);
    EXPECT_EQ(item.inMemory, 1);  // decoded whatever the memory mode
    EXPECT_TRUE(item.image.IsLoaded());
    // The folder of the dropped file is remembered with a closing slash.
    EXPECT_EQ(f.settings.PreviewLoadDir, f.dir.path() + "/");
    EXPECT_EQ(f.host.statusTexts, QStringList({"Adding picture..."}));
}

// Both files go in at the current index, 2, one after the other, so b.jpg pushes a.jpg on to 3.
// The current position stays 2 and therefore shows a new picture. Running it with reversed
// positions proves that list index and display position are both handled, since they agree in the
// plain case.
TEST(DropPictures, SeveralGoInFrontOfTheCurrentPictureInReverseDropOrder) {
    for (const bool reversed : {false, true}) {
        LoaderFixture f;
        ListTen(f, reversed);
        f.show.SetCurrent(2);
        // Taken by name, because the insertions shift the indexes: old2 in list order, old7 when
        // reversed.
        const QString shownBefore = f.show.Pictures().At(f.show.LookupPicture(2)).name;

        f.loader.OnDropFiles({f.Picture("a.jpg"), f.Picture("b.jpg")});

        ASSERT_EQ(f.show.Pictures().Count(), 12);
        EXPECT_EQ(f.show.Current(), 2);
        EXPECT_EQ(f.show.Pictures().At(2).name, "b.jpg");
        EXPECT_EQ(f.show.Pictures().At(3).name, "a.jpg");
        // The new picture is the one shown, the one shown before moved two places on, and every
        // picture keeps a display position of its own.
        EXPECT_EQ(f.show.Pictures().At(f.show.LookupPicture(2)).name, "b.jpg");
        EXPECT_EQ(f.show.Pictures().At(f.show.LookupPicture(3)).name, "a.jpg");
        EXPECT_EQ(f.show.Pictures().At(f.show.LookupPicture(4)).name, shownBefore);
        // Sorted, the twelve positions must read 0 to 11, which rules out both a duplicate and a
        // gap.
        QList<int> orders;
        for (int i = 0; i < 12; ++i) orders << f.show.Pictures().At(i).order;
        std::sort(orders.begin(), orders.end());
        for (int i = 0; i < 12; ++i) EXPECT_EQ(orders[i], i) << "reversed " << reversed;
        if (!reversed) {
            EXPECT_EQ(f.show.Pictures().At(4).name, "old2.png");
        }
    }
}

// Two kinds of refusal differ in their result: a path without a wanted extension gives the current
// position, 3, while one that has the extension but cannot be loaded gives -1. Both report the
// same status text and leave the list at ten.
TEST(DropPictures, RejectsWhatCannotBeShown) {
    LoaderFixture f;
    ListTen(f, false);
    f.show.SetCurrent(3);
    // The extension passes, so it is the content that makes the load fail.
    ASSERT_TRUE(test::WriteBytes(f.Path("broken.png"), "not a picture"));
    struct Case {
        QString path;
        int result;
    };
    const Case cases[] = {
        {f.Folder("folder"), 3},  // no wanted extension: the current position
        {f.Path("notes.txt"), 3},
        {f.Path("broken.png"), -1},
        {f.Folder("looks.jpg"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.loader.AddPicture(c.path), c.result) << c.path.toStdString();
        EXPECT_EQ(f.host.statusTexts.last(), "Failed to load picture " + c.path);
    }
    EXPECT_EQ(f.show.Pictures().Count(), 10);

    // Past the end of the list the picture is appended, with no empty places in between.
    f.show.SetCurrent(15);
    EXPECT_EQ(f.loader.AddPicture(f.Picture("late.png")), 10);
    EXPECT_EQ(f.show.Pictures().Count(), 11);
    EXPECT_EQ(f.show.Pictures().At(10).name, "late.png");
}

// Answers in place of a user: it notes the search path it was opened with, then hands back the
// prepared folder, flag and files. When accept is false it returns before touching the outputs, as
// a cancelled dialog would.
class FakeFindDialog final : public FindPicturesDialog {
public:
    bool Run(QString& searchPath, bool& add, QStringList& files) override {
        shownWith = searchPath;
        if (!accept) return false;
        searchPath = folder;
        add = addToSlideShow;
        files = selected;
        return true;
    }
    bool accept = true;
    bool addToSlideShow = false;
    QString folder;
    QStringList selected;
    QString shownWith;
};

TEST(FoundPictures, ReplaceOrAddToTheSlideShow) {
    for (const bool add : {false, true}) {
        LoaderFixture f;
        // Sorting by name changes the display positions but not the list: a.txt stays last in the
        // list and still gets position 0.
        f.settings.SortType = 2;  // by name
        f.loader.LoadPictureList({f.Picture("m.png")}, false);
        f.settings.PreviewLoadDir = "/start";
        FakeFindDialog dialog;
        dialog.addToSlideShow = add;
        dialog.folder = f.Path("found");
        // The vanished.png path must not turn up among the names expected below.
        dialog.selected = {f.Picture("found/z.png"), f.Picture("found/a.txt"), f.Path("found/vanished.png")};

        EXPECT_TRUE(f.loader.LoadFoundPictures(dialog));

        EXPECT_EQ(dialog.shownWith, "/start");
        // The folder the dialog gave back replaces the start folder, here without a closing slash.
        EXPECT_EQ(f.settings.PreviewLoadDir, f.Path("found"));
        // No extension filter here: the find dialog has its own.
        EXPECT_EQ(f.Names(), add ? QStringList({"m.png", "z.png", "a.txt"}) : QStringList({"z.png", "a.txt"}));
        const int last = f.show.Pictures().Count() - 1;
        EXPECT_EQ(f.show.Pictures().At(last).order, 0);  // sorted again: a.txt comes first
        EXPECT_EQ(f.show.Pictures().At(last).path, f.Path("found/a.txt"));
        EXPECT_EQ(f.host.statusTexts.last(), "");
        EXPECT_TRUE(f.show.IsShowStopped());
    }

    // Cancelling keeps the earlier list and leaves a single space as status, where a completed
    // load leaves an empty text.
    LoaderFixture f;
    FakeFindDialog cancelled;
    cancelled.accept = false;
    f.loader.LoadPictureList({f.Picture("keep.png")}, false);
    EXPECT_FALSE(f.loader.LoadFoundPictures(cancelled));
    EXPECT_EQ(f.Names(), QStringList({"keep.png"}));
    EXPECT_EQ(f.host.statusTexts.last(), " ");
}

TEST(ClearSlideShow, EmptiesTheListWhilePainting) {
    LoaderFixture f;
    f.loader.LoadPictureList({f.Picture("a.png"), f.Picture("b.png")}, false);
    f.show.SetCurrent(1);
    f.show.SetRunning(true);
    // Drops what the setup recorded, so the single entry expected below comes from ClearSlideShow.
    f.host.invalidatesWhilePainting.clear();

    f.loader.ClearSlideShow();

    EXPECT_EQ(f.show.Pictures().Count(), 0);
    // With no pictures left the current position is -1, not 0, and a running show ends up stopped.
    EXPECT_EQ(f.show.Current(), -1);
    EXPECT_TRUE(f.show.IsShowStopped());
    EXPECT_EQ(f.host.invalidatesWhilePainting, QList<bool>({true}));
    EXPECT_FALSE(f.host.painting);
    EXPECT_EQ(f.host.statusTexts.last(), "0 of 0      ");
}

}  // namespace
}  // namespace vantrel
