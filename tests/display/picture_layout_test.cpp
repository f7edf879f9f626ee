/*
 * Pins the layout arithmetic with worked numbers: a picture's rectangle is followed from its fit
 * in a window through the growth by zoom steps to the shift by a drag, and then the caption and
 * the loading text are placed. The functions get sizes, dots per inch and drag points as
 * arguments, so no window or painter is needed. Most tests walk a table of cases and name the
 * failing row; the comparison with Qt runs over thousands of sizes instead. The tests share
 * nothing but the constant Screen, so they can run in any order.
 */
#include "display/picture_layout.h"

#include <QSize>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace vantrel {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay
// outside the unnamed namespace below. It is static because the painter tests define the same
// function in the same namespace.
static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

// Right and bottom are exclusive: the width is right - left, so the last column is 1279.
constexpr Rect Screen{0, 0, 1280, 1024};

TEST(PictureLayoutTest, NaturalOrFittedInTheScreen) {
    struct Case {
        const char* what;
        int w, h;
        bool stretch;
        Rect expected;
        bool natural;
    };
    // Unstretched pictures that fit keep their size, the rest are scaled by the tighter axis.
    // 1281x100 gives a height of 1280 / 1281 * 100 = 99.9, cut to 99; the spare 1024 - 99 = 925 is
    // halved to 462, so the odd pixel goes below the picture.
    const Case cases[] = {
        {"small picture at natural size", 800, 600, false, {240, 212, 1040, 812}, true},
        {"small picture stretched, wider aspect", 800, 600, true, {0, 32, 1280, 992}, false},
        {"wide picture shrunk", 2000, 1000, false, {0, 192, 1280, 832}, false},
        {"tall picture shrunk", 1000, 2000, false, {384, 0, 896, 1024}, false},
        {"the screen's aspect fills it", 640, 512, true, Screen, false},
        {"exactly the screen's width still natural", 1280, 1000, false, {0, 12, 1280, 1012}, true},
        {"one pixel too wide is fitted", 1281, 100, false, {0, 462, 1280, 561}, false},
        {"start picture", 302, 189, false, {489, 417, 791, 606}, true},
    };
    for (const Case& c : cases) {
        const PictureLayout layout = LayoutPicture(c.w, c.h, Screen, c.stretch);
        EXPECT_EQ(layout.rect, c.expected) << c.what;
        EXPECT_EQ(layout.natural, c.natural) << c.what;
    }
}

// The fitted size against Qt's own aspect-keeping scale over many picture and window sizes. The two
// agree except in two ways, both of rounding, which are allowed exactly:
// - the fit computes the scaled side as (window / picture) * picture side in floating point, which
//   can fall just below an exact whole number: that side is then one pixel short;
// - Qt truncates the width first and fills the window's height when that width ties the window's
//   width, slightly off the picture's ratio; the fit keeps the ratio and fills the width, its
//   height the truncated exact one (or one short, as above).
// Whatever the size, the picture lies inside the window, fills it on one axis and is centred.
TEST(PictureLayoutTest, FittedSizeAgreesWithQtsAspectScaleUpToRounding) {
    std::vector<QSize> windows = {{1280, 1024}, {1920, 1080}, {1366, 768}, {800, 600}, {1080, 1920},
                                  {3840, 2160}, {1, 1},       {3, 100},    {100, 3},   {1279, 997}};
    // The extreme shapes matter: 1x5000 in 1280x1024 scales to a width of 1024 / 5000, cut to 0.
    // Such an empty side is accepted, as Qt gives the same.
    std::vector<QSize> pictures = {{1, 1}, {1, 5000}, {5000, 1}, {640, 512}, {6000, 4000}, {31, 1000}, {302, 189}};
    // The fixed seed repeats the same sizes on each run of a build, but the distribution's
    // algorithm is left to the standard library, so another platform may test other sizes.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> side(1, 9000);
    for (int i = 0; i < 20; ++i) windows.emplace_back(side(random) / 2 + 1, side(random) / 2 + 1);
    for (int i = 0; i < 1500; ++i) pictures.emplace_back(side(random), side(random));

    int cases = 0, equal = 0, sideShort = 0, qtTie = 0, wrong = 0;
    std::ostringstream examples;
    for (const QSize& window : windows) {
        const Rect k{0, 0, window.width(), window.height()};
        const std::int64_t cw = window.width(), ch = window.height();
        for (const QSize& picture : pictures) {
            ++cases;
            const std::int64_t w = picture.width(), h = picture.height();
            const Rect r = FittedLayout(picture.width(), picture.height(), k);
            const QSize fit(r.Width(), r.Height());
            const QSize qt = picture.scaled(window, Qt::KeepAspectRatio);
            // Cross-multiplied to stay exact in integers. Equal ratios count as filling the
            // height: for 640x512 in 1280x1024 both products are 655360, and the exact side is
            // then the full width, 1024 * 640 / 512 = 1280.
            const bool widthFills = w * ch > cw * h;  // the picture is wider than the window
            const std::int64_t exactSide = widthFills ? cw * h / w : ch * w / h;
            const bool wholeSide = widthFills ? cw * h % w == 0 : ch * w % h == 0;
            const bool centred =
                r.left == HalfOf(window.width() - fit.width()) && r.top == HalfOf(window.height() - fit.height());
            const bool inside = fit.width() <= window.width() && fit.height() <= window.height() &&
                                (fit.width() == window.width() || fit.height() == window.height());
            // Position and bounds are judged apart from the size: a fit that equals Qt's still
            // counts as wrong when it is off centre.
            bool allowed = centred && inside;
            if (fit == qt) {
                ++equal;
            } else if (widthFills && qt.width() == fit.width() && fit.height() == qt.height() - 1 && wholeSide) {
                ++sideShort;
            } else if (!widthFills && qt.height() == fit.height() && fit.width() == qt.width() - 1 && wholeSide) {
                ++sideShort;
            } else if (widthFills && qt == window && fit.width() == window.width() &&
                       (fit.height() == exactSide || (wholeSide && fit.height() == exactSide - 1))) {
                // Example: 31x1000 in 3x100. Qt cuts 100 * 31 / 1000 = 3.1 to 3, which ties the
                // window's width, and returns 3x100; the ratio asks for 3 * 1000 / 31, so 96 is
                // the height accepted here.
                ++qtTie;
            } else {
                allowed = false;
            }
            // The increment runs only for disallowed sizes and counts them all; just the first
            // five are described, to keep the message readable.
            if (!allowed && ++wrong <= 5)
                examples << picture.width() << "x" << picture.height() << " in " << window.width() << "x"
                         << window.height() << ": fit " << fit.width() << "x" << fit.height() << " at " << r.left << ","
                         << r.top << ", Qt " << qt.width() << "x" << qt.height() << "\n";
        }
    }
    EXPECT_EQ(wrong, 0) << examples.str();
    EXPECT_GT(equal, cases * 9 / 10) << "nearly all sizes agree exactly";
    // Without this the branches that tolerate rounding could go unused and the test would still
    // pass.
    EXPECT_GT(sideShort + qtTie, 0) << "the rounding cases are met";
}

// One zero side is enough for an empty rectangle, stretched or not. Where that rectangle lies is
// left open.
TEST(PictureLayoutTest, PictureWithoutSizeLeavesTheScreenToTheBackground) {
    for (bool stretch : {false, true}) {
        for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 50}, std::pair{50, 0}}) {
            EXPECT_TRUE(LayoutPicture(w, h, Screen, stretch).rect.IsEmpty()) << w << "x" << h << " stretch " << stretch;
        }
    }
}

TEST(PictureLayoutTest, ZoomGrowsAroundTheCentre) {
    struct Case {
        const char* what;
        int w, h, steps, dpiX, dpiY;
        Rect start, expected;
    };
    const Rect natural1024{128, 128, 1152, 896};
    // Each step moves every edge out by 5 pixels per whole inch of the picture. At 96 dpi, 1024 /
    // 96 is cut to 10 and 768 / 96 is 8, so two steps add 100 and 80: left 128 - 100 = 28, top 128
    // - 80 = 48. Cutting comes first, which is why 90 pixels do not grow at all. Zero dpi must
    // leave the rectangle as it was, not divide.
    const Case cases[] = {
        {"two steps at 96 dpi", 1024, 768, 2, 96, 96, natural1024, {28, 48, 1252, 976}},
        {"one step at 120 dpi", 1024, 768, 1, 120, 120, natural1024, {88, 98, 1192, 926}},
        {"narrower than an inch: no sideways growth", 90, 768, 1, 96, 96, {0, 0, 90, 768}, {0, -40, 90, 808}},
        {"no zoom", 1024, 768, 0, 96, 96, natural1024, natural1024},
        {"negative zoom", 1024, 768, -3, 96, 96, natural1024, natural1024},
        {"no dots per inch known", 1024, 768, 1, 0, 0, natural1024, natural1024},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyZoom(c.start, c.w, c.h, c.steps, c.dpiX, c.dpiY), c.expected) << c.what;
}

// INT_MAX steps of 50 pixels would overflow an int, so the growth has to be limited. The exact
// limit is not fixed here, only that the result is huge, not inverted, and still centred: equal
// growth on both sides keeps left + right and top + bottom unchanged.
TEST(PictureLayoutTest, AbsurdZoomStaysInRange) {
    const Rect r = ApplyZoom({128, 128, 1152, 896}, 1024, 768, INT_MAX, 96, 96);
    EXPECT_LT(r.left, -1000000);
    EXPECT_GT(r.right, 1000000);
    EXPECT_GT(r.Width(), 0);
    EXPECT_GT(r.Height(), 0);
    EXPECT_EQ(r.left + r.right, 128 + 1152);
    EXPECT_EQ(r.top + r.bottom, 128 + 896);
}

TEST(PictureLayoutTest, PanFollowsTheDragWithoutUncoveringAnEdge) {
    // A zoomed picture overlapping the screen by 100 at the sides and 80 at top and bottom.
    const Rect zoomed{-100, -80, 1380, 1104};
    // The same 1480x1184 size as the zoomed rectangle but at another place, so a result shows
    // which of the two was returned.
    const Rect earlier{-30, -30, 1450, 1154};
    struct Case {
        const char* what;
        PanInput pan;
        Rect expected;
        bool panned;
    };
    const QPoint start(500, 500);
    // The pan values are, in order: drag under way, its start, its current point, zoom steps,
    // whether an earlier pan holds, and that pan's rectangle. Each axis is limited by itself and
    // the size is kept: 200 to the left would put the right edge at 1180, so it stops at 1280 and
    // left becomes -200. The panned flag reports a move made by this call, hence false when the
    // earlier rectangle is merely reused.
    const Case cases[] = {
        {"left by 50 follows", {true, start, {450, 500}, 1, false, {}}, {-150, -80, 1330, 1104}, true},
        {"left by 200 stops at the right edge", {true, start, {300, 500}, 1, false, {}}, {-200, -80, 1280, 1104}, true},
        {"right by 150 stops at the left edge", {true, start, {650, 500}, 1, false, {}}, {0, -80, 1480, 1104}, true},
        {"right and up follow", {true, start, {540, 470}, 2, false, {}}, {-60, -110, 1420, 1074}, true},
        {"down by 100 stops at the top edge", {true, start, {500, 600}, 1, false, {}}, {-100, 0, 1380, 1184}, true},
        {"after the drag the last pan stays", {false, start, {0, 0}, 1, true, earlier}, earlier, false},
        {"no earlier pan: as laid out", {false, start, {0, 0}, 1, false, earlier}, zoomed, false},
        {"without zoom a drag does nothing", {true, start, {450, 500}, 0, true, earlier}, zoomed, false},
    };
    for (const Case& c : cases) {
        const PanResult result = ApplyPan(zoomed, Screen, c.pan);
        EXPECT_EQ(result.rect, c.expected) << c.what;
        EXPECT_EQ(result.panned, c.panned) << c.what;
    }
}

TEST(PictureLayoutTest, CaptionRectangles) {
    const int cy = 16;
    struct Case {
        TextPlacement placement;
        Rect rect;
        Qt::Alignment alignment;
    };
    // Left, centre and right share one rectangle per row; only the alignment tells them apart.
    // Each box is cy + 10 = 26 high and 3 in from the sides, and the text hangs from its top even
    // in the bottom row.
    const Case cases[] = {
        {placement::TopLeft, {3, 3, 1277, 29}, Qt::AlignTop | Qt::AlignLeft},
        {placement::TopRight, {3, 3, 1277, 29}, Qt::AlignTop | Qt::AlignRight},
        {placement::MiddleLeft, {3, 497, 1277, 523}, Qt::AlignTop | Qt::AlignLeft},
        {placement::Centre, {3, 497, 1277, 523}, Qt::AlignTop | Qt::AlignHCenter},
        // The first line of a bottom caption spans Kb - 13 - cy to Kb - 13.
        {placement::BottomCentre, {3, 1024 - 13 - cy, 1277, 1021}, Qt::AlignTop | Qt::AlignHCenter},
        {placement::BottomRight, {3, 995, 1277, 1021}, Qt::AlignTop | Qt::AlignRight},
    };
    for (const Case& c : cases) {
        const auto box = CaptionRect(c.placement, Screen, cy);
        // ASSERT, not EXPECT: the test must end here before an empty result is dereferenced.
        ASSERT_TRUE(box) << c.placement;
        EXPECT_EQ(box->rect, c.rect) << c.placement;
        EXPECT_EQ(box->alignment, c.alignment) << c.placement;
    }
    for (TextPlacement none : {-1, 9, 100}) EXPECT_FALSE(CaptionRect(none, Screen, cy)) << none;
}

TEST(PictureLayoutTest, LoadingTextPositions) {
    const int cx = 60, cy = 16;
    // Placements run row by row, three to a row. Here the text's own width counts: the right
    // column is 1280 - 3 - 60 = 1217 and the bottom row 1024 - 3 - 16 = 1005, while the middle
    // ones sit 2 before the exact centre, 610 - 2 = 608 and 504 - 2 = 502.
    const std::pair<TextPlacement, QPoint> cases[] = {
        {0, {3, 3}},      {1, {608, 3}},  {2, {1217, 3}},   {3, {3, 502}},     {4, {608, 502}},
        {5, {1217, 502}}, {6, {3, 1005}}, {7, {608, 1005}}, {8, {1217, 1005}},
    };
    for (const auto& [placement, at] : cases)
        EXPECT_EQ(LoadingTextPosition(placement, Screen, cx, cy), at) << placement;
    // The numbers just outside 0 to 8 give no position.
    for (TextPlacement none : {-1, 9}) EXPECT_FALSE(LoadingTextPosition(none, Screen, cx, cy)) << none;
}

}  // namespace
}  // namespace vantrel
