/*
 * Drives a slide show by hand and checks the numbers it keeps (current and previous position, tick
 * count, run state) and the exact calls it makes on its host. A fixture ties together settings, a
 * recording host and the show, and the tests steer the show by changing the settings directly. No
 * real timer runs; a tick is one call of OnTimerTick(). Position -1 stands for no picture yet. The
 * last test pins the random number sequence.
 */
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

// The show is built from the other two members, so they stand before it: members are initialised
// in the order of declaration and destroyed in reverse.
struct Fixture {
    CVantrelSettings settings;
    test::RecordingHost host;
    CSlideShow show{settings, host};

    // Each order is taken from the count before the append, so the positions run 0, 1, 2 and equal
    // the list indexes.
    void AddPictures(int count) {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CPictureItem>();
            item->path = QStringLiteral("/pictures/%1.jpg").arg(i);
            item->order = show.Pictures().Count();
            show.Pictures().Append(std::move(item));
        }
    }
};

TEST(SlideShowTimer, AdvancesAfterTheIntervalInTicks) {
    struct Case {
        int interval;
        std::vector<int> currentAfterEachTick;
    };
    // With interval 3 the show starts at -1, moves to 0 on tick 3, to 1 on tick 6 and back to 0 on
    // tick 9.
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
        f.show.SetTickCount(0);
        for (size_t tick = 0; tick < c.currentAfterEachTick.size(); ++tick) {
            const int before = f.show.Current();
            f.show.OnTimerTick();
            EXPECT_EQ(f.show.Current(), c.currentAfterEachTick[tick]) << "tick " << tick + 1;
            if (f.show.Current() != before) {
                EXPECT_EQ(f.show.Previous(), before);
            }
        }
        EXPECT_FALSE(f.show.IsShowStopped());
    }
}

TEST(SlideShowTimer, StepsTheProgressEachTickAndRestartsItOnAdvance) {
    Fixture f;
    f.AddPictures(3);
    f.show.SetTickCount(0);
    for (int i = 0; i < 4; ++i) f.show.OnTimerTick();
    // The third tick steps the progress first and then advances; the fourth is the first of the
    // new interval, hence the count 1. The timer repaints before it sets the range, while the step
    // commands do it the other way round.
    EXPECT_EQ(f.host.Take(), QStringList({"step", "step", "step", "invalidate", "range 3", "step"}));
    EXPECT_EQ(f.show.TickCount(), 1u);
}

TEST(SlideShowTimer, DoesNothingWhileStoppedAndStopsAnEmptyShowAfterTheInterval) {
    Fixture f;
    f.settings.SlideSecInterva = 2;
    f.show.SetTickCount(0);
    f.show.OnTimerTick();
    EXPECT_FALSE(f.show.IsShowStopped());
    f.show.OnTimerTick();
    EXPECT_TRUE(f.show.IsShowStopped());
    // Both ticks still step the progress; the second completes the interval, finds no picture and
    // stops the show.
    EXPECT_EQ(f.host.Take(), QStringList({"step", "step", "run 0"}));
    EXPECT_EQ(f.show.Current(), -1);

    // A stopped show ignores the tick altogether: no call to the host, and the count stays at 0.
    f.show.OnTimerTick();
    EXPECT_TRUE(f.host.log.isEmpty());
    EXPECT_EQ(f.show.TickCount(), 0u);
}

TEST(SlideShowTimer, ANegativeIntervalIsHugeWhenCountedUnsigned) {
    Fixture f;
    f.AddPictures(2);
    // Read as unsigned 32 bits, -1 is 4294967295, so 100 ticks come nowhere near the interval.
    f.settings.SlideSecInterva = -1;
    f.show.SetTickCount(0);
    for (int i = 0; i < 100; ++i) f.show.OnTimerTick();
    EXPECT_EQ(f.show.Current(), -1);
    EXPECT_EQ(f.show.TickCount(), 100u);
}

TEST(SlideShowNavigation, StepsWrapAroundAndRestartTheInterval) {
    struct Case {
        int count;
        int current;
        bool forward;
        int expected;
    };
    // From -1, forward goes to 0 and back goes to the last picture, 2 of 3. A single picture steps
    // onto itself and still counts as a successful step.
    const Case cases[] = {
        {3, 2, true, 0}, {3, 0, false, 2}, {3, -1, false, 2}, {3, -1, true, 0},
        {3, 1, true, 2}, {3, 1, false, 0}, {1, 0, true, 0},   {1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.current << " " << c.forward);
        Fixture f;
        f.AddPictures(c.count);
        f.show.SetCurrent(c.current);
        f.show.SetTickCount(2);
        // SetRunning() changes the state without telling the host, so the log below holds just the
        // lines of the step.
        f.show.SetRunning(false);
        EXPECT_TRUE(c.forward ? f.show.StepForward() : f.show.StepBack());
        EXPECT_EQ(f.show.Current(), c.expected);
        EXPECT_EQ(f.show.Previous(), c.current);
        EXPECT_EQ(f.show.TickCount(), 0u);
        EXPECT_TRUE(f.show.IsShowStopped());  // stepping leaves the run state alone
        EXPECT_EQ(f.host.Take(),
                  QStringList({"range 3", "invalidate", c.forward ? "status [ Next]" : "status [ Preview]"}));
    }
}

TEST(SlideShowNavigation, FirstAndLastJumpAndNothingHappensWithAnEmptyList) {
    Fixture f;
    EXPECT_FALSE(f.show.StepForward());
    EXPECT_FALSE(f.show.StepBack());
    EXPECT_FALSE(f.show.StepToFirst());
    EXPECT_FALSE(f.show.StepToLast());
    EXPECT_TRUE(f.host.log.isEmpty());
    EXPECT_EQ(f.show.Current(), -1);

    f.AddPictures(4);
    f.show.SetCurrent(1);
    f.show.SetTickCount(2);
    EXPECT_TRUE(f.show.StepToLast());
    EXPECT_EQ(f.show.Current(), 3);
    EXPECT_EQ(f.show.Previous(), 1);
    EXPECT_EQ(f.show.TickCount(), 0u);
    EXPECT_TRUE(f.show.StepToFirst());
    EXPECT_EQ(f.show.Current(), 0);
    EXPECT_EQ(f.show.Previous(), 3);
    EXPECT_EQ(f.host.Take(),
              QStringList({"range 3", "invalidate", "status [ Last]", "range 3", "invalidate", "status [ First]"}));
}

TEST(SlideShowCommands, RunStartsTheShowOrReportsThatThereIsNothingToShow) {
    struct Case {
        int pictures;
        bool running;
        QStringList log;
    };
    const Case cases[] = {
        {2, false, {"run 1", "status [ Run slideshow]"}},
        {2, true, {"run 1", "status [ Run slideshow]"}},
        {0, true, {"run 0", "status [ No picture to show!]"}},  // stopped even when no load stopped it
        {0, false, {"status [ No picture to show!]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.join(", ").toStdString());
        Fixture f;
        f.AddPictures(c.pictures);
        f.show.SetRunning(c.running);
        f.show.Run();
        EXPECT_EQ(f.host.Take(), c.log);
        EXPECT_EQ(f.show.IsShowStopped(), c.pictures == 0);
    }
}

TEST(SlideShowCommands, ALoadedListComesAtTheNextTickAndAutorunStartsIt) {
    struct Case {
        bool showSingle;
        int pictures;
        bool autorun;
        int current;
        bool running;
    };
    // The single-picture flag matters with none or one picture: with it, one picture is shown at
    // once and the show stays stopped even with autorun on. Without it, autorun starts the show
    // even for an empty list.
    const Case cases[] = {
        {true, 0, true, -1, false},   {true, 1, true, 0, false},  {true, 2, true, -1, true},
        {true, 2, false, -1, false},  {false, 0, true, -1, true}, {false, 1, true, -1, true},
        {false, 1, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.showSingle << " " << c.pictures << " " << c.autorun);
        Fixture f;
        f.settings.SlideSecInterva = 5;
        f.settings.AutoRunOnLoad = c.autorun ? 1 : 0;
        f.AddPictures(c.pictures);
        f.show.SetRunning(false);
        f.show.OnPicturesLoaded(c.showSingle);
        EXPECT_EQ(f.show.Current(), c.current);
        EXPECT_EQ(f.show.IsShowStopped(), !c.running);
        // One less than the interval of 5, so the very next tick of a running show completes it.
        EXPECT_EQ(f.show.TickCount(), 4u);
        EXPECT_EQ(f.host.log.contains("invalidate"), c.current == 0);
    }

    // Cleared, nothing is shown and the count starts again.
    Fixture f;
    f.AddPictures(3);
    f.show.SetCurrent(2);
    f.show.SetPrevious(1);
    f.show.ClearPictures();
    EXPECT_TRUE(f.show.Pictures().IsEmpty());
    EXPECT_EQ(f.show.Current(), -1);
    EXPECT_EQ(f.show.Previous(), -1);
    EXPECT_EQ(f.show.TickCount(), 0u);
}

TEST(SlideShowCommands, StopAndSpeed) {
    Fixture f;
    f.show.Stop();
    EXPECT_TRUE(f.show.IsShowStopped());
    // A negative speed is refused: the setting keeps its 3 and the log has no line for it. 0 is
    // accepted.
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
    // The random-order tests work out their draws from these values, 41 % 3 = 2 being the first,
    // so a change here breaks them too.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (const int value : expected) EXPECT_EQ(rand.Next(), value);
}

}  // namespace
}  // namespace vantrel
