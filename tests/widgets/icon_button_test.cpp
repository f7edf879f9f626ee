/*
 * Checks an icon button mainly by its pixels: a test brings it into a state with simulated mouse,
 * focus or palette events, grabs its picture and compares single points with known colours. The
 * fixture builds a shown window with the button under test and a second one that can take the
 * focus away. Since hover depends on where the pointer was before, the fixture parks it outside
 * the button first. The remaining tests cover clicks, addresses, tooltips and the argument checks.
 */
#include "widgets/icon_button.h"
#include "widgets/hover_color.h"

#include "support/fixtures.h"
#include "support/recording_desktop.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vantrel {
namespace {

// These colours are fully opaque and differ from one another, so one pixel tells which background
// or icon was painted.
constexpr QRgb kHot = 0xffffff00;    // background while hovered or pressed
constexpr QRgb kCold = 0xff00ffff;   // background otherwise
constexpr QRgb kFocus = 0xffff00ff;  // background while focused
constexpr QRgb kHoverIcon = 0xffff0000;
constexpr QRgb kNormalIcon = 0xff0000ff;

// A square filled edge to edge, so the pixels at its border show exactly where the icon was
// placed. arg() replaces both uses of %1 in one call.
QByteArray SquareSvg(QRgb color, int size = 16) {
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1">)"
                          R"(<rect width="%1" height="%1" fill="%2"/></svg>)")
        .arg(size)
        .arg(QColor(color).name())
        .toUtf8();
}

// A 40 x 30 button without text at (10, 10) of a shown window, with a 16 x 16 hover icon (red)
// and normal icon (blue), so the icon covers x 12..27, y 7..22 of the button at rest.
class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::WriteBytes(Path("hover.svg"), SquareSvg(kHoverIcon)));
        ASSERT_TRUE(test::WriteBytes(Path("normal.svg"), SquareSvg(kNormalIcon)));
        window.resize(200, 100);
        button.setGeometry(10, 10, 40, 30);
        other.setGeometry(120, 10, 40, 30);
        ASSERT_EQ(button.SetIconFiles(Path("hover.svg"), Path("normal.svg")), CIconButton::kOk);
        button.SetColor(CIconButton::kBackgroundIn, QColor(kHot));
        button.SetColor(CIconButton::kBackgroundOut, QColor(kCold));
        button.SetColor(CIconButton::kBackgroundFocus, QColor(kFocus));
        window.show();
        window.activateWindow();
        // Focus and hover depend on an active window, so nothing may go on before the window
        // system has activated it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Without this the button itself could hold the focus and show kFocus where the tests
        // expect the resting background.
        other.setFocus();
        QTest::mouseMove(&window, QPoint(100, 80));  // the pointer starts away from the button
    }

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // grab() paints the button at once, so a state can be checked without waiting for a repaint.
    // The coordinates are the button's own.
    QRgb Pixel(int x, int y) { return button.grab().toImage().pixel(x, y); }
    void Hover() { QTest::mouseMove(&button, QPoint(20, 15)); }

    QTemporaryDir dir;
    RecordingDesktop desktop;
    // Members are destroyed in reverse order, so both buttons go before their parent window and
    // detach from it. In the other order the window would delete children it does not own. The
    // desktop outlives the button that refers to it.
    QWidget window;
    CIconButton button{desktop, &window};
    // Built without a desktop, which the address test uses as the case where nothing can open a
    // page.
    CIconButton other{&window};
};

TEST_F(IconButtonTest, HoverShowsTheHoverLookWithARaisedBorder) {
    const QPalette& palette = button.palette();
    EXPECT_FALSE(button.IsHover());
    // The three points used throughout: (20, 15) lies in the icon, (5, 15) in the background left
    // of it, since the icon begins at x = 12, and (0, 0) on the border.
    EXPECT_EQ(Pixel(20, 15), kNormalIcon);
    EXPECT_EQ(Pixel(5, 15), kCold);
    EXPECT_EQ(Pixel(0, 0), kCold);  // no border at rest

    Hover();
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(Pixel(20, 15), kHoverIcon);
    EXPECT_EQ(Pixel(5, 15), kHot);
    EXPECT_EQ(Pixel(0, 0), palette.color(QPalette::Light).rgb());
    // The light top edge reaches x = 38; the last column, 39, already belongs to the dark right
    // edge.
    EXPECT_EQ(Pixel(38, 0), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(Pixel(0, 29), palette.color(QPalette::Dark).rgb());  // the corners belong to the bottom and right edges
    EXPECT_EQ(Pixel(39, 29), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(Pixel(39, 0), palette.color(QPalette::Dark).rgb());

    QTest::mouseMove(&window, QPoint(100, 80));
    EXPECT_FALSE(button.IsHover());
    EXPECT_EQ(Pixel(20, 15), kNormalIcon);
    EXPECT_EQ(Pixel(0, 0), kCold);
}

// On a light face the hover background is as white as the highlight, and the bar that holds the
// buttons is lower than they are: the hover frame still shows on all four sides.
TEST(IconButtonOnTheBar, TheHoverFrameShowsOnALightFaceInsideALowerBar) {
    QWidget bar;
    QPalette light = bar.palette();
    light.setColor(QPalette::Button, QColor(239, 239, 239));
    light.setColor(QPalette::Light, Qt::white);
    bar.setPalette(light);
    bar.resize(100, 24);
    CIconButton button(&bar);
    button.setGeometry(10, 0, 40, 26);  // two rows below the bar's bottom
    button.SetColor(CIconButton::kBackgroundIn, HoverColor(light.color(QPalette::Button)));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseMove(&button, QPoint(20, 12));
    ASSERT_TRUE(button.IsHover());
    const QImage shot = bar.grab().toImage();
    // The reference is the middle of the button, at bar position (30, 12). The button covers x
    // 10..49 of the bar.
    const QColor ground = shot.pixelColor(30, 12);
    // A frame pixel counts as visible when its lightness, on a scale of 0 to 255, is at least 24
    // away from the ground, whether lighter or darker.
    auto shows = [&](int x, int y) { return std::abs(shot.pixelColor(x, y).lightness() - ground.lightness()) >= 24; };
    EXPECT_TRUE(shows(30, 0)) << "top edge";
    EXPECT_TRUE(shows(10, 12)) << "left edge";
    EXPECT_TRUE(shows(49, 12)) << "right edge";
    EXPECT_TRUE(shows(30, 23)) << "bottom edge, on the bar's last row";
}

TEST_F(IconButtonTest, PressingSinksTheBorderAndMovesTheIconAndReleasingClicksOnce) {
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    Hover();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 15));
    const QPalette& palette = button.palette();
    EXPECT_EQ(Pixel(0, 0), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(Pixel(39, 29), palette.color(QPalette::Light).rgb());
    // The icon's area shifts from x 12..27, y 7..22 to x 13..28, y 8..23. The old corner therefore
    // shows background, and (28, 23) is the new last pixel.
    EXPECT_EQ(Pixel(12, 7), kHot);  // the icon moved by (1, 1)
    EXPECT_EQ(Pixel(13, 8), kHoverIcon);
    EXPECT_EQ(Pixel(28, 23), kHoverIcon);
    EXPECT_EQ(clicked.count(), 0);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(button.hasFocus());
    // The icon is back at its resting place but still in its hover look, as the pointer has not
    // left.
    EXPECT_EQ(Pixel(12, 7), kHoverIcon);
}

TEST_F(IconButtonTest, ADoubleClickIsTwoClicks) {
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Qt delivers the second press of a double click as an event of its own. The button has to
    // treat it as a press, so that the release after it makes click number two.
    QTest::mouseDClick(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(IconButtonTest, ADragThatEntersDoesNotLightTheButtonUntilReleased) {
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseMove(&button, QPoint(20, 15));
    EXPECT_FALSE(button.IsHover());
    EXPECT_EQ(Pixel(5, 15), kCold);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(100, 80));
    // One pixel further than the previous move, so that the pointer really moves again once the
    // mouse button is up.
    QTest::mouseMove(&button, QPoint(21, 15));
    EXPECT_TRUE(button.IsHover());
}

TEST_F(IconButtonTest, LeavingLosingFocusDeactivatingOrHidingEndsTheHover) {
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"leave", [&] { QTest::mouseMove(&window, QPoint(100, 80)); }},
        {"focus", [&] { other.setFocus(); }},
        {"deactivate",
         [&] {
             // The event is sent straight to the button, so the case does not depend on the window
             // system taking the activation away.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&button, &deactivate);
         }},
        {"hide", [&] { button.hide(); }},
    };
    for (const auto& [name, end] : endings) {
        // Each round starts shown, focused and hovered, so an ending is tested on its own. The
        // pointer is moved away at the end of the round, which makes the next Hover() a real
        // entry.
        button.show();
        button.setFocus();
        Hover();
        ASSERT_TRUE(button.IsHover()) << name;
        end();
        EXPECT_FALSE(button.IsHover()) << name;
        QTest::mouseMove(&window, QPoint(100, 80));
    }
    // Without hover, a focused button shows the focus background.
    button.show();
    button.setFocus();
    EXPECT_EQ(Pixel(5, 15), kFocus);
}

TEST_F(IconButtonTest, ATextPutsTheIconAtTheLeftAndCentresTheTextInTheRest) {
    button.SetColor(CIconButton::kForegroundOut, Qt::black);
    button.setText(QStringLiteral("Ab"));
    button.resize(90, 30);
    const QImage image = button.grab().toImage();
    // With a text the icon starts at x = 3 and covers 3..18, so 2 and 19 are the background
    // columns beside it. Its rows stay 7..22.
    EXPECT_EQ(image.pixel(3, 7), kNormalIcon);
    EXPECT_EQ(image.pixel(18, 22), kNormalIcon);
    EXPECT_EQ(image.pixel(2, 15), kCold);
    EXPECT_EQ(image.pixel(19, 15), kCold);

    // The ink of the text is centred in the part right of the icon (x 22..89).
    QRect inked;
    // Any pixel that is not background counts as ink, soft glyph edges too, and the rectangle
    // grows to enclose them. The scan starts at x = 19 to leave the icon out.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 19; x < image.width(); ++x)
            if (image.pixel(x, y) != kCold) inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    // The middle of 22..89 is 55 in whole numbers. The tolerance is there because the ink of a
    // glyph does not fill its text box evenly.
    EXPECT_NEAR(inked.center().x(), (22 + 89) / 2, 3);
    EXPECT_NEAR(inked.center().y(), 15, 3);
}

TEST_F(IconButtonTest, AButtonWithOnlyAHoverIconAlwaysShowsIt) {
    ASSERT_EQ(button.SetIconFiles(Path("hover.svg")), CIconButton::kOk);
    EXPECT_EQ(Pixel(20, 15), kHoverIcon);
    Hover();
    EXPECT_EQ(Pixel(20, 15), kHoverIcon);
}

TEST_F(IconButtonTest, AMissingIconLeavesAWorkingButtonWithItsBorder) {
    // The hover file is readable, yet one unreadable file makes the whole call fail, and neither
    // new nor old icon remains.
    EXPECT_EQ(button.SetIconFiles(Path("hover.svg"), Path("missing.svg")), CIconButton::kIconUnreadable);
    EXPECT_EQ(Pixel(20, 15), kCold);  // the earlier icons are gone too
    EXPECT_EQ(button.SetIcon(987654), CIconButton::kIconUnreadable);
    Hover();
    EXPECT_EQ(Pixel(20, 15), kHot);
    EXPECT_EQ(Pixel(0, 0), button.palette().color(QPalette::Light).rgb());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    // The program's own icon is in the resources.
    EXPECT_EQ(button.SetIcon(128), CIconButton::kOk);
}

// What an SVG file looks like drawn at its own size on the given background.
QImage Drawn(const QString& path, QRgb background) {
    // Draws the file with Qt's own SVG renderer, independently of the button, to get a picture to
    // compare with.
    QSvgRenderer renderer(path);
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The largest difference of one colour channel between two pictures of the same size.
int MaxDifference(const QImage& a, const QImage& b) {
    // Channels differ by 255 at the most, so 256 for unequal sizes exceeds the tolerance of 2 used
    // below. Alpha is not compared.
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max(
                {most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

TEST_F(IconButtonTest, OneResourceIdWithAHoverFileHasBothLooks) {
    const QString rest = QStringLiteral(":/icons/153.svg");
    const QString lit = QStringLiteral(":/icons/153-hover.svg");
    if (!QFile::exists(lit)) GTEST_SKIP() << "the run indicator's icons are not in the resources";
    // The hover background is set to the resting one, so both expected pictures can be drawn on
    // kCold and a difference can come from the icon alone.
    button.SetColor(CIconButton::kBackgroundIn, QColor(kCold));
    ASSERT_EQ(button.SetIcon(153), CIconButton::kOk);
    const QImage expectedRest = Drawn(rest, kCold);
    const QImage expectedLit = Drawn(lit, kCold);
    // The two looks must differ by far more than the tolerance of 2. Otherwise a button stuck on
    // one icon would pass both comparisons.
    ASSERT_GT(MaxDifference(expectedRest, expectedLit), 8);
    // Blending through the cached pixmap may round a channel differently.
    const QRect where = CIconButton::ImageRect(button.rect(), expectedRest.size(), false, false);
    EXPECT_LE(MaxDifference(button.grab().toImage().copy(where), expectedRest), 2);
    Hover();
    EXPECT_LE(MaxDifference(button.grab().toImage().copy(where), expectedLit), 2);
}

TEST_F(IconButtonTest, AnIconLargerThanTheButtonIsShrunkToFit) {
    ASSERT_TRUE(test::WriteBytes(Path("big.svg"), SquareSvg(kHoverIcon, 64)));
    ASSERT_EQ(button.SetIconFiles(Path("big.svg")), CIconButton::kOk);
    const QImage image = button.grab().toImage();
    // The 64 x 64 icon is limited by the height of 30 and keeps its shape; (40 - 30) / 2 = 5
    // leaves five background columns on either side.
    EXPECT_EQ(image.pixel(5, 0), kHoverIcon);  // 30 x 30, centred: x 5..34
    EXPECT_EQ(image.pixel(34, 29), kHoverIcon);
    EXPECT_EQ(image.pixel(4, 15), kCold);
    EXPECT_EQ(image.pixel(35, 15), kCold);
}

TEST_F(IconButtonTest, ASystemColourChangeBringsBackTheDefaultColours) {
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(10, 120, 30));
    QApplication::setPalette(changed);
    QApplication::processEvents();  // the new colours reach the widgets as a posted event
    // The colour set by the fixture has given way to the palette's button colour. Values are
    // collected first and the palette is restored before the checks, since it applies to the whole
    // application.
    const QColor hoverBackground = button.GetColor(CIconButton::kBackgroundIn);
    Hover();
    const QRgb shown = Pixel(5, 15);
    QApplication::setPalette(saved);
    QApplication::processEvents();
    EXPECT_EQ(hoverBackground.rgb(), qRgb(10, 120, 30));
    EXPECT_EQ(shown, qRgb(10, 120, 30));
}

TEST_F(IconButtonTest, ClickingOpensTheAddressBeforeTheDialogSeesTheClick) {
    button.SetURL(QStringLiteral(VANTREL_PRODUCT_URL));
    std::size_t openedWhenClicked = 0;
    // The handler notes how many pages were open when the click arrived: 1 means the page came
    // first, 0 would mean the signal did.
    QObject::connect(&button, &QAbstractButton::clicked, [&] { openedWhenClicked = desktop.opened.size(); });
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl(QStringLiteral(VANTREL_PRODUCT_URL)));
    EXPECT_EQ(openedWhenClicked, 1u);

    // An empty address turns the link off, so this click adds nothing to the list.
    button.SetURL(QString());
    QTest::mouseClick(&button, Qt::LeftButton);
    other.SetURL(QStringLiteral(VANTREL_PRODUCT_URL));  // no desktop to open it with
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(desktop.opened.size(), 1u);
}

TEST(IconButton, AnAddressKeepsAtMost260BytesOfWholeCharacters) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, 2 UTF-16 units
    // Sizes assume UTF-8 as the local encoding. With an "a" in front, 130 two-byte letters need
    // 261 bytes, so 129 are kept at 1 + 258 = 259. Likewise 65 emoji need 261, and 64 are kept at
    // 1 + 256 = 257. A cut at exactly 260 would split a character in both cases.
    const std::pair<QString, QString> cases[] = {
        {QString(300, u'a'), QString(260, u'a')},
        {QString(200, u'\u00e9'), QString(130, u'\u00e9')},
        {QStringLiteral("a") + QString(130, u'\u00e9'), QStringLiteral("a") + QString(129, u'\u00e9')},
        {QStringLiteral("a") + emoji.repeated(65), QStringLiteral("a") + emoji.repeated(64)},
        {QStringLiteral("https://x.example/"), QStringLiteral("https://x.example/")},
    };
    CIconButton button;
    for (const auto& [given, kept] : cases) {
        button.SetURL(given);
        EXPECT_EQ(button.GetURL(), kept) << given.size();
        EXPECT_LE(button.GetURL().toLocal8Bit().size(), CIconButton::kMaxUrlBytes);
    }
}

TEST(IconButton, RejectsUnknownColourIndicesAndAlignments) {
    CIconButton button;
    const QColor face = button.GetColor(0);
    // Colour indices run from 0 to 5 and alignments up to 3, so the values tried here are the last
    // valid ones and their neighbours outside. A refused call leaves the stored colours as they
    // were.
    EXPECT_EQ(button.SetColor(6, Qt::red), CIconButton::kInvalidColorIndex);
    EXPECT_EQ(button.SetColor(-1, Qt::red), CIconButton::kInvalidColorIndex);
    EXPECT_EQ(button.SetColor(5, Qt::red), CIconButton::kOk);
    EXPECT_EQ(button.GetColor(0), face);
    EXPECT_EQ(button.SetAlign(4), CIconButton::kInvalidAlignment);
    EXPECT_EQ(button.SetAlign(3), CIconButton::kOk);
    EXPECT_EQ(button.GetAlign(), 3);
    button.SetDefaultColors();
    // Index 5 was set to red above, so this shows that the defaults replace a colour chosen by the
    // caller.
    EXPECT_EQ(button.GetColor(5), button.palette().color(QPalette::ButtonText));
}

TEST_F(IconButtonTest, AnInactiveTooltipShowsNothing) {
    const QPoint inside(20, 15);
    const auto askForTip = [&] {
        // Sending the help event directly avoids waiting for the delay before a tooltip appears.
        QHelpEvent help(QEvent::ToolTip, inside, button.mapToGlobal(inside));
        QApplication::sendEvent(&button, &help);
    };
    // Qt passes an ignored tooltip request on to the parent widget. With a tip on the window, the
    // check fails if the inactive button lets the request through instead of consuming it.
    window.setToolTip(QStringLiteral("window"));
    button.SetTooltipText(QStringLiteral("Run slide show"), false);
    askForTip();
    EXPECT_FALSE(QToolTip::isVisible());

    button.SetTooltipText(QStringLiteral("Run slide show\nsecond line"), true);
    askForTip();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Run slide show\nsecond line");
    // A tooltip belongs to the whole application, so it is taken down here and does not linger
    // into later tests.
    QToolTip::hideText();

    // With an empty text the false flag is ignored as well, so the tip stays active.
    button.SetTooltipText(QString(), false);  // no text changes nothing
    EXPECT_TRUE(button.IsTooltipActive());
}

}  // namespace
}  // namespace vantrel
