#include "engine/slide_show.h"
#include "engine/msvc_rand.h"
#include "engine/picture_sort.h"
#include "persistence/vantrel_settings.h"

#include "recording_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantrel {
namespace {

struct Fixture {
    CVantrelSettings settings;
    test::RecordingHost host;
    CSlideShow show{settings, host};

    void AddPictures(int count) {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CPictureItem>();
            item->path = QStringLiteral("/pictures/%1.jpg").arg(i);
            item->order = show.pictures.Count();
            show.pictures.Append(std::move(item));
        }
    }
};

TEST(SlideShowTimer, AdvancesAfterTheIntervalInTicks) {
    struct Case {
        int interval;
        std::vector<int> currentAfterEachTick;
    };
    const Case cases[] = {
        {3, {-1, -1, 0, 0, 0, 1, 1, 1, 0}},  // two pictures: wraps to the first
        {1, {0, 1, 0}},
        {0, {0, 1, 0}},  // 0 acts like 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Fixture f;
        f.AddPictures(2);
        f.settings.SlideSecInterva = c.interval;
        f.show.tickCount = 0;
        for (size_t tick = 0; tick < c.currentAfterEachTick.size(); ++tick) {
            const int before = f.show.current;
            f.show.OnTimerTick();
            EXPECT_EQ(f.show.current, c.currentAfterEachTick[tick]) << "tick " << tick + 1;
            if (f.show.current != before) {
                EXPECT_EQ(f.show.previous, before);
            }
        }
        EXPECT_EQ(f.show.running, 1);
    }
}

TEST(SlideShowTimer, StepsTheProgressEachTickAndRestartsItOnAdvance) {
    Fixture f;
    f.AddPictures(3);
    f.show.tickCount = 0;
    for (int i = 0; i < 4; ++i) f.show.OnTimerTick();
    EXPECT_EQ(f.host.Take(), QStringList({"step", "step", "step", "invalidate", "range 3", "step"}));
    EXPECT_EQ(f.show.tickCount, 1u);
}

TEST(SlideShowTimer, DoesNothingWhileStoppedAndStopsAnEmptyShowAfterTheInterval) {
    Fixture f;
    f.settings.SlideSecInterva = 2;
    f.show.tickCount = 0;
    f.show.OnTimerTick();
    EXPECT_FALSE(f.show.IsShowStopped());
    f.show.OnTimerTick();
    EXPECT_TRUE(f.show.IsShowStopped());
    EXPECT_EQ(f.host.Take(), QStringList({"step", "step", "run 0"}));
    EXPECT_EQ(f.show.current, -1);

    f.show.OnTimerTick();
    EXPECT_TRUE(f.host.log.isEmpty());
    EXPECT_EQ(f.show.tickCount, 0u);
}

TEST(SlideShowTimer, ANegativeIntervalIsHugeWhenCountedUnsigned) {
    Fixture f;
    f.AddPictures(2);
    f.settings.SlideSecInterva = -1;
    f.show.tickCount = 0;
    for (int i = 0; i < 100; ++i) f.show.OnTimerTick();
    EXPECT_EQ(f.show.current, -1);
    EXPECT_EQ(f.show.tickCount, 100u);
}

TEST(SlideShowNavigation, StepsWrapAroundAndRestartTheInterval) {
    struct Case {
        int count;
        int current;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {3, 2, true, 0}, {3, 0, false, 2}, {3, -1, false, 2}, {3, -1, true, 0},
        {3, 1, true, 2}, {3, 1, false, 0}, {1, 0, true, 0},   {1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.current << " " << c.forward);
        Fixture f;
        f.AddPictures(c.count);
        f.show.current = c.current;
        f.show.tickCount = 2;
        f.show.running = 0;
        EXPECT_TRUE(c.forward ? f.show.StepForward() : f.show.StepBack());
        EXPECT_EQ(f.show.current, c.expected);
        EXPECT_EQ(f.show.previous, c.current);
        EXPECT_EQ(f.show.tickCount, 0u);
        EXPECT_EQ(f.show.running, 0);  // stepping leaves the run state alone
        EXPECT_EQ(f.host.Take(), QStringList({"range 3", "pump", "invalidate (wait)",
                                              c.forward ? "status [ Next]" : "status [ Preview]"}));
    }
}

TEST(SlideShowNavigation, NothingHappensWithAnEmptyListAndTheViewIsSwitchedOnFirst) {
    Fixture f;
    f.host.viewOff = true;
    EXPECT_FALSE(f.show.StepForward());
    EXPECT_FALSE(f.show.StepBack());
    EXPECT_TRUE(f.host.log.isEmpty());
    EXPECT_EQ(f.show.current, -1);

    f.AddPictures(2);
    EXPECT_TRUE(f.show.StepBack());
    EXPECT_EQ(f.host.log.first(), "toggle view");
    EXPECT_FALSE(f.host.viewOff);
}

TEST(SlideShowNavigation, ShowPictureAtPumpsFirstAndChecksThePositionAfterwards) {
    Fixture f;
    f.AddPictures(2);
    EXPECT_FALSE(f.show.ShowPictureAt(-1));
    EXPECT_FALSE(f.show.ShowPictureAt(2));
    EXPECT_TRUE(f.show.ShowPictureAt(1));
    EXPECT_EQ(f.host.Take(), QStringList({"pump", "pump", "pump", "invalidate (wait)"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A picture added while pumping counts.
    f.host.onPump = [&] { f.AddPictures(1); };
    EXPECT_TRUE(f.show.ShowPictureAt(2));
}

TEST(SlideShowCommands, RunStartsTheShowOrReportsThatThereIsNothingToShow) {
    struct Case {
        bool viewOff;
        int picturesBefore;
        int picturesLoaded;
        QStringList log;
    };
    const Case cases[] = {
        {false, 2, 0, {"run 1", "status [ Run slideshow]"}},
        {true, 2, 0, {"toggle view", "run 1", "status [ Run slideshow]"}},
        {false, 0, 3, {"load", "run 0", "run 1", "status [ Run slideshow]"}},
        {false, 0, 0, {"load", "run 0", "status [ No picture to show!]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.join(", ").toStdString());
        Fixture f;
        f.AddPictures(c.picturesBefore);
        f.show.running = 0;
        f.host.viewOff = c.viewOff;
        // As the folder load does: stop, then fill the list.
        f.host.onLoad = [&] {
            f.show.StopShow();
            f.AddPictures(c.picturesLoaded);
        };
        f.show.Run();
        EXPECT_EQ(f.host.Take(), c.log);
        EXPECT_EQ(f.show.IsShowStopped(), c.picturesBefore + c.picturesLoaded == 0);
    }

    // With an empty list the show ends up stopped even when the load did not stop it.
    Fixture f;
    f.show.Run();
    EXPECT_TRUE(f.show.IsShowStopped());
    EXPECT_EQ(f.host.Take(), QStringList({"load", "run 0", "status [ No picture to show!]"}));
}

TEST(SlideShowCommands, StopAndSpeed) {
    Fixture f;
    f.show.Stop();
    EXPECT_TRUE(f.show.IsShowStopped());
    f.show.SetSpeed(-1);
    EXPECT_EQ(f.settings.SlideSecInterva, 3);
    f.show.SetSpeed(0);
    EXPECT_EQ(f.settings.SlideSecInterva, 0);
    f.show.SetSpeed(12);
    EXPECT_EQ(f.settings.SlideSecInterva, 12);
    EXPECT_EQ(f.host.Take(), QStringList({"run 0", "status [ Stop slideshow]", "speed 0", "speed 12"}));
}

TEST(MsvcRand, DrawsTheRuntimeSequenceFromStateOne) {
    MsvcRand rand;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (const int value : expected) EXPECT_EQ(rand.Next(), value);
}

}  // namespace
}  // namespace vantrel
