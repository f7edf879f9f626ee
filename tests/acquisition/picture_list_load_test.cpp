#include "loader_fixture.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::LoaderFixture;

TEST(PictureListLoad, LoadsPicturesAndFoldersAndSkipsMissingPaths) {
    LoaderFixture f;
    f.settings.AutoRunOnLoad = 1;
    const QString single = f.Picture("single.png");
    f.Picture("album/b.png");
    f.Picture("album/a.png");

    // The shell's completion leaves a trailing separator on folder names.
    EXPECT_TRUE(f.loader.LoadPictureList({f.Path("missing.png"), single, f.Path("album") + "/"}, false));

    EXPECT_EQ(f.Names(), QStringList({"single.png", "a.png", "b.png"}));
    EXPECT_EQ(f.show.Pictures().At(0).path, single);
    EXPECT_EQ(f.loader.folderCount, 2);
    EXPECT_EQ(f.settings.PreviewLoadDir, f.dir.path() + "/");
    EXPECT_EQ(f.show.Current(), -1);
    EXPECT_FALSE(f.show.IsShowStopped());  // two or more pictures start the show
    EXPECT_EQ(f.host.statusTexts.last(), "");
    EXPECT_EQ(test::VisibleWaitDialog(), nullptr);
}

TEST(PictureListLoad, OneExistingPictureShowsAtOnceWithoutRunning) {
    LoaderFixture f;
    f.settings.AutoRunOnLoad = 1;
    const QString picture = f.Picture("only.jpg");

    EXPECT_TRUE(f.loader.LoadPictureList({f.Path("gone.jpg"), picture}, false));

    EXPECT_EQ(f.show.Pictures().Count(), 1);
    EXPECT_EQ(f.show.Current(), 0);
    EXPECT_TRUE(f.show.IsShowStopped());
    EXPECT_FALSE(f.host.invalidatesWhilePainting.isEmpty());
}

TEST(PictureListLoad, RecordsRestoreTheirFieldsAndShortOnesAreSkipped) {
    LoaderFixture f;
    f.settings.LoadPicsToMem = 2;
    const QString wide = f.Picture("wide.png", 40, 20);
    const QString other = f.Picture("other.png", 40, 20);
    const QByteArray widePath = wide.toLocal8Bit();
    const QStringList lines = {
        QString::fromLocal8Bit(widePath + "@1@5@2@1@10@20@30@40@Hello there@3@"),
        QString::fromLocal8Bit(other.toLocal8Bit() + "@1@2@3@4@5@6"),  // 7 fields
        // A damaged turn count is taken modulo four quarter turns.
        QString::fromLocal8Bit(other.toLocal8Bit() + "@2000000001@7@0@0@0@0@0@0@@7@"),
    };

    EXPECT_TRUE(f.loader.LoadPictureList(lines, true));

    ASSERT_EQ(f.show.Pictures().Count(), 2);
    const CPictureItem& item = f.show.Pictures().At(0);
    EXPECT_EQ(item.path, wide);
    EXPECT_EQ(item.rotation, 1);
    EXPECT_EQ(item.order, 5);
    EXPECT_EQ(item.zoom, 2);
    EXPECT_EQ(item.panValid, 1);
    EXPECT_EQ(item.panRect, (Rect{20, 10, 40, 30}));
    EXPECT_EQ(item.caption, "Hello there");
    EXPECT_EQ(item.placement, 3);
    // Decoded, then turned by the restored rotation.
    EXPECT_EQ(item.inMemory, 1);
    EXPECT_EQ(item.image.width, 20u);
    EXPECT_EQ(item.image.height, 40u);
    EXPECT_EQ(item.image.GetSize(), QSize(20, 40));
    const CPictureItem& damaged = f.show.Pictures().At(1);
    EXPECT_EQ(damaged.rotation, 2000000001 % 4);  // kept as the turn it gives, so R cannot overflow it
    EXPECT_EQ(damaged.image.GetSize(), QSize(20, 40));
}

TEST(PictureListLoad, AStopInsideAFolderEndsThatFolderOnly) {
    LoaderFixture f;
    for (const char* name : {"album/p1.png", "album/p2.png", "album/p3.png"}) f.Picture(name);
    const QString first = f.Picture("first.png");
    const QString second = f.Picture("second.png");

    // Cancel while the folder's first entries are handled.
    f.host.onPump = [&] {
        if (f.host.pumps == 2) test::ClickCancel(*test::VisibleWaitDialog());
    };
    EXPECT_TRUE(f.loader.LoadPictureList({f.Path("album"), first, second}, false));
    EXPECT_EQ(f.Names(), QStringList({"first.png", "second.png"}));

    // Memory low from the start: the folder stops at its first picture, then the first file meets
    // the test again, which ends the whole load.
    f.host.onPump = nullptr;
    f.services.memory.snapshot.availPhys = 0;
    EXPECT_TRUE(f.loader.LoadPictureList({f.Path("album"), first, second}, false));
    EXPECT_EQ(f.show.Pictures().Count(), 0);
    EXPECT_EQ(f.services.prompts.messages.size(), 2u);
    EXPECT_EQ(test::VisibleWaitDialog(), nullptr);
}

}  // namespace
}  // namespace vantrel
