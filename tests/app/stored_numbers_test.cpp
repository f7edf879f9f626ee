// Numbers from the settings store and from a slide show file at the ends of the 32-bit range: the
// window reads them into their ranges, and the commands and the paint that work with them neither
// overflow (the sanitizers abort on a signed overflow) nor show something else than the file says.
#include "app/vantrel_dlg.h"
#include "base/rect.h"
#include "engine/slide_show_file.h"
#include "persistence/vantrel_settings.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace vantrel {
namespace {

// A main window started with `arguments` on a store that holds `prepare`'s values, with no folder
// question.
struct StartedOn {
    template <typename Prepare>
    explicit StartedOn(Prepare prepare, const QStringList& arguments = {}) {
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        prepare(services.profile);
        window = std::make_unique<CVantrelDlg>(services.platform, arguments);
        window->OnInitDialog();
    }
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
};

TEST(StoredNumbers, AnIntervalAtTheLimitsStepsWithinItsRange) {
    struct Case {
        int stored;
        int read;
        int afterUp;
        int afterDown;
    };
    const int max = CVantrelSettings::MaxSeconds;
    const Case cases[] = {
        {INT_MAX, max, max, max - 1},
        {INT_MIN, 1, 2, 1},  // 0, which the toolbar's speed field shows as 1 and hands back
        {max + 1, max, max, max - 1},
        {5, 5, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StartedOn started([&](ProfileStore& store) { store.WriteProfileInt("Config", "SlideSecInterva", c.stored); });
        CVantrelDlg& window = *started.window;
        EXPECT_EQ(window.settings.SlideSecInterva, c.read);
        QTest::keyClick(&window, Qt::Key_Up);
        EXPECT_EQ(window.settings.SlideSecInterva, c.afterUp);
        QTest::keyClick(&window, Qt::Key_Down);
        EXPECT_EQ(window.settings.SlideSecInterva, c.afterDown);
    }
}

TEST(StoredNumbers, AShowFileAtTheIntLimitsLoadsPaintsAndTakesCommands) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(test::WritePicture(picture, 40, 30));
    const QString show = dir.filePath(QStringLiteral("limits.vtl"));
    // rotation, order, zoom, panValid, top, left, bottom, right, caption, placement
    const QByteArray numbers =
        "2147483647@2147483647@2147483647@-7@-2147483648@-2147483648@2147483647@2147483647@"
        "limits@7@\n";
    ASSERT_TRUE(test::WriteBytes(show, QFile::encodeName(picture) + "@" + numbers));

    StartedOn started([](ProfileStore&) {}, {show});
    CVantrelDlg& window = *started.window;
    ASSERT_EQ(window.slideShow.Pictures().Count(), 1);
    const CPictureItem& item = window.slideShow.Pictures().At(0);
    EXPECT_EQ(item.rotation, INT_MAX % 4);  // as the turn of the picture counts it
    EXPECT_EQ(item.panValid, 1);
    EXPECT_GT(item.zoom, 0);
    EXPECT_LE(item.zoom, INT_MAX / 2);
    EXPECT_LE(item.order, INT_MAX / 2 + 1);
    EXPECT_LT(item.panRect.left, 0);
    EXPECT_GT(item.panRect.right, 0);
    EXPECT_GT(item.panRect.Width(), 0);
    EXPECT_GT(item.panRect.Height(), 0);
    EXPECT_EQ(item.caption, QStringLiteral("limits"));

    window.slideShow.SetCurrent(0);
    window.grab();                                               // paints the zoomed, panned picture
    QTest::keyClick(&window, Qt::Key_R);                         // a turn
    QTest::keyClick(&window, Qt::Key_Plus, Qt::KeypadModifier);  // a zoom step
    window.grab();
    EXPECT_EQ(item.rotation, (INT_MAX % 4 + 1) % 4);
    EXPECT_GT(item.zoom, 1);
}

TEST(StoredNumbers, ARectangleAtTheIntLimitsHasItsExtentsLimitedToInt) {
    const Rect whole{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_EQ(whole.Width(), INT_MAX);
    EXPECT_EQ(whole.Height(), INT_MAX);
    EXPECT_FALSE(whole.IsEmpty());
    const Rect reversed{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    EXPECT_EQ(reversed.Width(), INT_MIN);
    EXPECT_EQ(reversed.Height(), INT_MIN);
    EXPECT_TRUE(reversed.IsEmpty());
    EXPECT_EQ((Rect{-3, 10, 7, 4}).Width(), 10);
    EXPECT_EQ((Rect{-3, 10, 7, 4}).Height(), -6);
}

TEST(StoredNumbers, StoredAdjustmentsAreBroughtIntoTheirRanges) {
    // rotation, order, zoom, panValid and the pan rectangle, as stored and as kept.
    struct Numbers {
        std::int32_t rotation, order, zoom, panValid;
        Rect panRect;
    };
    struct Case {
        const char* what;
        Numbers stored, kept;
    };
    const int big = 1 << 26;
    const Case cases[] = {
        {"in range: unchanged", {3, 4, 2, 1, {-10, -20, 300, 400}}, {3, 4, 2, 1, {-10, -20, 300, 400}}},
        {"fresh: unchanged", {0, -1, 0, 0, {}}, {0, -1, 0, 0, {}}},
        {"high ends",
         {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}},
         {3, 1 << 30, 1 << 24, 1, {big, big, big, big}}},
        {"low ends",
         {INT_MIN, INT_MIN, INT_MIN, INT_MIN, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
         {0, -1, 0, 1, {-big, -big, -big, -big}}},
        {"turns count modulo four", {6, 0, 0, 0, {}}, {2, 0, 0, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPictureItem item;
        item.rotation = c.stored.rotation;
        item.order = c.stored.order;
        item.zoom = c.stored.zoom;
        item.panValid = c.stored.panValid;
        item.panRect = c.stored.panRect;
        ClampStoredAdjustments(item);
        EXPECT_EQ(item.rotation, c.kept.rotation);
        EXPECT_EQ(item.order, c.kept.order);
        EXPECT_EQ(item.zoom, c.kept.zoom);
        EXPECT_EQ(item.panValid, c.kept.panValid);
        EXPECT_EQ(item.panRect, c.kept.panRect);
    }
}

}  // namespace
}  // namespace vantrel
