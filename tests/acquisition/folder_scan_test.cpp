/*
 * Runs the loader over real temporary folders and checks which files join the list, what each
 * entry records, and how a load ends when it completes, is cancelled or runs short of memory. Some
 * tests call ScanFolder directly with a null second argument and look only at the list. The others
 * queue an answer with AnswerFolder and then call LoadPicturesFromFolder, which asks for the
 * folder, shows the wait dialog and pumps events. The hook host.onPump runs inside that load, so a
 * test uses it to read the progress text, press Cancel or change the memory figures between
 * entries. The answer and the hook must therefore be in place before the load starts.
 */
#include "acquisition/extension_filter.h"
#include "loader_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::LoaderFixture;

// A type whose library was not built in is never taken.
TEST(ExtensionFilter, TakesTheWantedWordsOnly) {
    // One row of the table: a change to the default settings, the files to create, and the names
    // expected in the list. The lists are compared in order, so taken has to follow the order of
    // the scan.
    struct Case {
        const char* what;
        std::function<void(CVantrelSettings&)> configure;
        QStringList files;
        QStringList taken;
    };
    // The near misses matter as much as the hits: k.jpgx, l.tiffs and h.svgz begin with a known
    // word but are refused, so the whole extension must match. The name f has no dot and is no
    // known word, while gif is one.
    const Case cases[] = {
        {"all on: case ignored, every usual spelling, a name without a dot is its own word",
         [](CVantrelSettings&) {},
         {"a.JPG", "b.jpeg", "c.Jpe", "d.tiff", "e.exif", "f", "gif", "h.pñg", "i.JFIF", "j.tif", "k.jpgx", "l.tiffs"},
         {"a.JPG", "b.jpeg", "c.Jpe", "d.tiff", "e.exif", "gif", "i.JFIF", "j.tif"}},
        {"JPG off: the extension decides, never the content; all its spellings go",
         [](CVantrelSettings& s) { s.WantJPG = 0; },
         {"x.jpg", "x.EXIF", "y.jpe", "z.jfif", "w.jpeg"},
         {"x.EXIF"}},
        {"the newer formats by their spellings; HEIC off takes .heic, .heif and .hif",
         [](CVantrelSettings& s) { s.WantHEIC = 0; },
         {"a.webp", "b.SVG", "c.heic", "d.heif", "e.hif", "f.avif", "g.jxl", "h.svgz"},
         QStringList{"a.webp", "b.SVG"}
#ifdef VANTREL_HAVE_HEIF
             << "f.avif"
#endif
#ifdef VANTREL_HAVE_JXL
             << "g.jxl"
#endif
        },
        {"TIF off takes both spellings away",
         [](CVantrelSettings& s) { s.WantTIF = 0; },
         {"a.tif", "b.TIFF", "c.png"},
         {"c.png"}},
    };
    // A fresh fixture for each row keeps the files and switched-off formats of one row out of the
    // next.
    for (const Case& c : cases) {
        LoaderFixture f;
        c.configure(f.settings);
        // The content is a single x, which no decoder could recognise, so the result rests on the
        // name alone.
        for (const QString& name : c.files) ASSERT_TRUE(test::WriteBytes(f.Path(name), "x"));
        EXPECT_TRUE(f.loader.ScanFolder(f.dir.path(), nullptr)) << c.what;
        EXPECT_EQ(f.Names(), c.taken) << c.what;
    }
    CVantrelSettings settings;
    EXPECT_TRUE(IsWantedExtension(settings, u"..png"));  // leading dots are dropped
}

TEST(FolderScan, RecordsEachPictureWithItsFileFacts) {
    LoaderFixture f;
    const QString path = f.Picture("one.png");
    QFile file(path);
    // Gives the file a known size whatever the encoder wrote. It comes before setFileTime because
    // changing the size also moves the modification time.
    ASSERT_TRUE(file.resize(123456));
    const QDateTime written(QDate(2021, 3, 4), QTime(5, 6));
    // ReadWrite keeps the 123456 bytes, whereas WriteOnly alone would truncate the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    // With and without a trailing separator the same folder is searched, and paths have one "/".
    for (const QString& folder : {f.dir.path(), f.dir.path() + "/"}) {
        // Empties the list so that the second round examines a new record and not the one left by
        // the first.
        f.loader.ClearPictures();
        ASSERT_TRUE(f.loader.ScanFolder(folder, nullptr));
        ASSERT_EQ(f.show.Pictures().Count(), 1);
        const CPictureItem& item = f.show.Pictures().At(0);
        EXPECT_EQ(item.path, path);
        EXPECT_EQ(item.name, "one.png");
        EXPECT_EQ(item.sizeText, "123456");
        // The month comes first: 4 March 2021 reads 03/04/2021.
        EXPECT_EQ(item.dateText, "03/04/2021 05:06");
        EXPECT_EQ(item.writeTime, written.toSecsSinceEpoch());
        EXPECT_EQ(item.order, 0);
        EXPECT_EQ(item.inMemory, 0);
        EXPECT_EQ(item.placement, placement::BottomCentre);
    }
}

// The folder load's whole course with three sub-folders not sought: the progress text before each
// entry, the toolbar texts, the wait dialog's place and the disabled window.
TEST(FolderScan, ShowsProgressBeforeEachEntryAndCountsFoldersNotSought) {
    LoaderFixture f;
    f.settings.AutoRunOnLoad = 1;
    f.Picture("a1.jpg");
    f.Picture("s1/in1.jpg");
    f.Picture("s2/in2.jpg");
    f.Picture("s3/in3.jpg");
    f.Picture("z1.jpg");
    f.Picture("z2.jpg");
    f.AnswerFolder(f.dir.path());
    QStringList texts;
    bool ownerDisabled = true;
    int waitTop = -1;
    // Runs in the middle of the load, once for each entry. A failed ASSERT leaves only this
    // lambda, which is enough to keep a null dialog from being used below it.
    f.host.onPump = [&] {
        CWaitDlg* wait = test::VisibleWaitDialog();
        ASSERT_NE(wait, nullptr);
        texts << wait->Status();
        // Stays true only if the window was disabled at every pump, so a single enabled moment
        // fails the test.
        ownerDisabled = ownerDisabled && !f.host.owner.isEnabled();
        waitTop = wait->frameGeometry().top();
    };

    f.loader.LoadPicturesFromFolder();

    // Each text is read before its entry is handled, so an effect shows one row later: a1.jpg is
    // counted from the row of s1, and s1 from the row of s2. The folder figure includes the top
    // folder, which is why it first appears as 2. The third picture, z2.jpg, is too late for this
    // list and shows only in the status texts.
    const QStringList expected = {
        "Fetching pictures... ",                        // .
        "Fetching pictures... ",                        // ..
        "Fetching pictures... ",                        // a1.jpg
        "Fetching 1 pictures... ",                      // s1
        "Seeking 2 folders \nFetching 1 pictures... ",  // s2
        "Seeking 3 folders \nFetching 1 pictures... ",  // s3
        "Seeking 4 folders \nFetching 1 pictures... ",  // z1.jpg
        "Seeking 4 folders \nFetching 2 pictures... ",  // z2.jpg
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(f.loader.folderCount, 4);
    // The pictures inside s1 to s3 are absent although their folders were counted.
    EXPECT_EQ(f.Names(), QStringList({"a1.jpg", "z1.jpg", "z2.jpg"}));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(waitTop, CPictureLoader::WaitDialogTop);
    EXPECT_TRUE(f.host.owner.isEnabled());
    EXPECT_EQ(test::VisibleWaitDialog(), nullptr);
    EXPECT_EQ(f.settings.PreviewLoadDir, f.dir.path());
    EXPECT_TRUE(f.host.statusTexts.contains("Fetching 3 pictures... (Used mem:0 Kb)"));
    EXPECT_EQ(f.host.statusTexts.first(), "Fetching pictures...");
    EXPECT_EQ(f.host.statusTexts.last(), "3  pictures loaded");
    // The show is running but has shown nothing yet: the current position is -1 and the tick count
    // stands one short of the slide interval.
    EXPECT_EQ(f.show.TickCount(), std::uint32_t(f.settings.SlideSecInterva - 1));
    EXPECT_EQ(f.show.Current(), -1);
    EXPECT_FALSE(f.show.IsShowStopped());
}

TEST(FolderScan, SeeksSubFoldersAndWalksEachFolderOnceThroughLinks) {
    LoaderFixture f;
    f.settings.SeekSubDirs = 1;
    f.Picture("top.png");
    f.Picture("a/b/deep.png");
    // Links back to the top and to a folder met before: each folder is walked once.
    ASSERT_TRUE(QFile::link(f.dir.path(), f.Path("a/b/up")));
    ASSERT_TRUE(QFile::link(f.Path("a"), f.Path("again")));

    EXPECT_TRUE(f.loader.ScanFolder(f.dir.path(), nullptr));
    // deep.png comes first because folder a sorts before top.png and is walked when it is met. A
    // second walk through up or again would list a name twice.
    EXPECT_EQ(f.Names(), QStringList({"deep.png", "top.png"}));
}

TEST(FolderScan, DecodesEveryPictureAtLoadTimeInModeTwo) {
    LoaderFixture f;
    f.settings.LoadPicsToMem = 2;
    // The names put the three good pictures at positions 0 to 2 and the broken p4.jpg at 3, which
    // the index checks below depend on.
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"})
        ASSERT_TRUE(test::WriteBytes(f.Path(name), test::ExifJpeg(1500)));  // 1516 bytes of properties
    ASSERT_TRUE(test::WriteBytes(f.Path("p4.jpg"), "broken"));
    f.AnswerFolder(f.dir.path());
    QStringList texts;
    f.host.onPump = [&] { texts << test::VisibleWaitDialog()->Status(); };

    f.loader.LoadPicturesFromFolder();

    ASSERT_EQ(f.show.Pictures().Count(), 4);  // an undecodable picture stays
    for (int i = 0; i < 3; ++i) {
        const CPictureItem& item = f.show.Pictures().At(i);
        EXPECT_EQ(item.inMemory, 1);
        EXPECT_TRUE(item.image.IsLoaded());
        EXPECT_EQ(item.image.width, 8u);
        EXPECT_EQ(item.image.metadataSize, 1516u);
    }
    EXPECT_FALSE(f.show.Pictures().At(3).image.IsLoaded());
    // The 1516 bytes of properties alone make 1 Kb when truncated, so three pictures give 3.
    // Truncating the sum instead, 4548 bytes, would already give 4.
    EXPECT_EQ(f.loader.usedMemKb, 3);  // each picture's figure is truncated on its own
    // The last pump comes before p4.jpg is handled, so this text counts three pictures while the
    // finished list holds four.
    EXPECT_EQ(texts.last(), "Fetching 3 pictures... (Used mem:3 Kb)");
}

TEST(FolderScan, CancelKeepsThePicturesFoundSoFarUnsorted) {
    LoaderFixture f;
    f.settings.SortType = 2;  // by name, descending: a sort would change the orders
    f.settings.SortDesc = 1;
    f.settings.AutoRunOnLoad = 1;
    for (const char* name : {"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"}) f.Picture(name);
    f.AnswerFolder(f.dir.path());
    f.host.onPump = [&] {
        // Cancel pressed (twice) while the third picture's entry is handled.
        if (f.show.Pictures().Count() == 2 && test::VisibleWaitDialog()->Status() == "Fetching 2 pictures... ") {
            // The second press needs the dialog to be still on screen after the first; otherwise
            // VisibleWaitDialog would return null here.
            test::ClickCancel(*test::VisibleWaitDialog());
            test::ClickCancel(*test::VisibleWaitDialog());
        }
    };

    f.loader.LoadPicturesFromFolder();

    EXPECT_EQ(f.Names(), QStringList({"p1.png", "p2.png", "p3.png"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.show.Pictures().At(i).order, i);
    // A completed load ends with the text "3  pictures loaded"; a cancelled one leaves the last
    // count standing.
    EXPECT_EQ(f.host.statusTexts.last(), "Fetching 3 pictures... (Used mem:0 Kb)");
    // AutoRunOnLoad is set, yet a cancelled load does not start the show.
    EXPECT_TRUE(f.show.IsShowStopped());
    EXPECT_TRUE(f.host.owner.isEnabled());
    EXPECT_EQ(test::VisibleWaitDialog(), nullptr);
}

TEST(FolderScan, LowMemoryShowsTheMessageDiscardsThePreparedPictureAndStops) {
    LoaderFixture f;
    f.settings.LoadPicsToMem = 2;
    for (const char* name : {"p1.png", "p2.png", "p3.png", "p4.png"}) f.Picture(name);
    f.AnswerFolder(f.dir.path());
    // Plenty of address space, little physical memory once two pictures are in.
    f.host.onPump = [&] {
        // Takes effect in the pump before p3.png, so that picture is prepared and then dropped.
        // One below the limit is the highest value that must still stop the load.
        if (f.show.Pictures().Count() == 2) f.services.memory.snapshot.availPhys = CPictureLoader::LOW_MEMORY_LIMIT - 1;
    };

    f.loader.LoadPicturesFromFolder();

    EXPECT_EQ(f.Names(), QStringList({"p1.png", "p2.png"}));
    // One message although p4.png was waiting too: the load ends at the first shortage and does
    // not ask again for the next picture.
    ASSERT_EQ(f.services.prompts.messages.size(), 1u);
    EXPECT_EQ(f.services.prompts.messages[0].text,
              "The physical RAM memory is low so no more pictures can be loaded in to the RAM memory!");
    EXPECT_EQ(f.services.prompts.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(f.services.prompts.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(f.loader.memoryStatus.availPhys, CPictureLoader::LOW_MEMORY_LIMIT - 1);
    // Each small picture takes less than 1 Kb and is truncated to 0 by itself, so the figure stays
    // at 0 with two pictures in memory.
    EXPECT_EQ(f.host.statusTexts.last(), "Fetching 2 pictures... (Used mem:0 Kb)");
}

TEST(FolderScan, CancelledFolderQuestionLeavesTheListAlone) {
    LoaderFixture f;
    // The fixture starts with the show stopped, so it is set running here to make the stop checked
    // at the end mean something.
    f.show.SetRunning(true);
    f.Picture("x/p.png");
    ASSERT_TRUE(f.loader.ScanFolder(f.Path("x"), nullptr));
    f.AnswerFolder(QString());

    f.loader.LoadPicturesFromFolder();

    EXPECT_EQ(f.Names(), QStringList({"p.png"}));
    EXPECT_TRUE(f.show.IsShowStopped());
    // The first text comes from the direct scan above and the second from the load before its
    // question. Nothing follows, since the rejected dialog ends the load.
    EXPECT_EQ(f.host.statusTexts, QStringList({"Fetching 1 pictures... (Used mem:0 Kb)", "Fetching pictures..."}));
}

// One large folder: events are dispatched while it is read and ordered, not only between its
// entries, and Cancel pressed then ends the load at once.
TEST(FolderScan, ALargeFolderKeepsTheWindowAliveWhileItIsListed) {
    constexpr int Files = 200000;
    // Far above the pump's 10 ms, for a loaded machine; unpumped, the listing takes far longer.
    constexpr qint64 BoundMs = 2000;
    LoaderFixture f;
    const QString big = f.Folder("big");
    const QByteArray base = QFile::encodeName(big) + "/file-";
    // The .txt files are not pictures, so the time goes into listing and ordering them, not into
    // decoding.
    for (int i = 0; i < Files; ++i) {
        // Each descriptor is closed in the same round, because 200000 open ones would exceed the
        // usual limit of a process.
        const int fd =
            ::open((base + QByteArray::number(i) + ".txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Sorts after all the file- names, so it is found only when the listing is worked through to
    // its end.
    f.Picture("big/zz.png");

    // The cancelled round begins with zz.png still listed from the first, so its empty list also
    // shows that the old pictures were cleared.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled at once" : "loaded");
        QElapsedTimer clock;
        qint64 last = 0, longest = 0, cancelledAt = -1;
        QTimer ticker;  // runs at every dispatch of events
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // Measures the gap between two dispatches: with the last one at 10 ms and this one at
            // 60 ms, the gap is 50. As last begins at 0, the wait before the first dispatch counts
            // too.
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
            CWaitDlg* wait = test::VisibleWaitDialog();
            // The test on cancelledAt limits this to one press, so the time measured runs from the
            // first.
            if (cancel && cancelledAt < 0 && wait) {
                test::ClickCancel(*wait);
                cancelledAt = clock.elapsed();
            }
        });
        f.AnswerFolder(big);
        clock.start();
        ticker.start();
        f.loader.LoadPicturesFromFolder();
        ticker.stop();
        const qint64 ended = clock.elapsed();
        // Adds the stretch between the last dispatch and the end of the load, which no tick has
        // measured.
        longest = std::max(longest, ended - last);
        if (cancel) {
            // Without a press cancelledAt would still be -1 and would pass the first bound below,
            // so this has to be checked first.
            ASSERT_GE(cancelledAt, 0);
            EXPECT_LT(cancelledAt, BoundMs);  // the listing had just begun
            EXPECT_LT(ended - cancelledAt, BoundMs);
            EXPECT_EQ(f.show.Pictures().Count(), 0);
        } else {
            EXPECT_EQ(f.Names(), QStringList{"zz.png"});
            EXPECT_LT(longest, BoundMs) << "the window went " << longest << " ms without events";
        }
    }
}

}  // namespace
}  // namespace vantrel
