/*
 * Checks a 60-byte font record in three ways: its exact bytes, the limits of the face name inside
 * them, and the conversion to and from QFont. The sign of lfHeight matters throughout: a negative
 * value is the font's pixel size, a positive one the height of ascent and descent together, and 0
 * leaves the default size. FromQFont writes the negative form, and ToQFont gives the same font
 * back from it.
 */
#include "persistence/log_font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel {
namespace {

TEST(LogFont, RecordIsSixtyLittleEndianBytesAndReadsBack) {
    LogFont font;
    font.lfHeight = -2;
    font.lfWidth = 0x01020304;
    font.lfEscapement = 900;
    font.lfOrientation = -900;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 2;
    font.lfStrikeOut = 3;
    font.lfCharSet = 0xEE;
    font.lfOutPrecision = 5;
    font.lfClipPrecision = 6;
    font.lfQuality = 7;
    font.lfPitchAndFamily = 0x22;
    font.SetFaceName(QStringLiteral("Arial"));

    const QByteArray bytes = font.ToBytes();
    // Five 32-bit numbers, eight single bytes and a 32-byte face make 60. The numbers are two's
    // complement with the low byte first: -2 is feffffff, and 900, which is 0x384, is 84030000.
    const QByteArray expected = QByteArray::fromHex("feffffff 04030201 84030000 7cfcffff bc020000 010203ee05060722") +
                                QByteArray("Arial").leftJustified(32, '\0');
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    EXPECT_EQ(LogFont::FromBytes(bytes), font);
}

TEST(LogFont, FaceNameStaysWithinItsThirtyTwoBytes) {
    // A stored face without a terminator reads as all 32 bytes.
    QByteArray bytes = LogFont().ToBytes();
    // The face begins at byte 28, after 5 x 4 + 8 bytes.
    bytes.replace(28, 32, QByteArray(32, 'x'));
    EXPECT_EQ(LogFont::FromBytes(bytes)->FaceName(), QString(32, 'x'));

    // A longer face is cut to 31 bytes plus the terminator, never inside a character.
    LogFont font;
    font.SetFaceName(QString(40, 'y'));
    EXPECT_EQ(font.FaceName(), QString(31, 'y'));
    EXPECT_EQ(font.lfFaceName[31], '\0');
    // Thirty letters leave one free byte before the terminator, too few for a two-byte character,
    // so both accented letters are dropped whole and 30 letters remain.
    const QString accented = QString(30, 'z') + QStringLiteral("\u00e9\u00e9");  // 30 + 2 x 2 bytes
    font.SetFaceName(accented);
    EXPECT_EQ(font.FaceName(), accented.left(30));

    font.SetFaceName(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(font.FaceName(), QStringLiteral("Caf\u00e9"));
}

TEST(LogFont, ConvertsToQtFont) {
    struct Case {
        std::int32_t height, weight;
        std::uint8_t italic, underline, strikeOut;
        const char* face;
        int pixelSize;  // -1: the default size, not set in pixels
        QFont::Weight qtWeight;
    };
    // Weight 0 counts as Normal, 550 goes up to DemiBold at 600 and 1000 comes down to Black at
    // 900.
    const Case cases[] = {
        {-20, 0, 0, 0, 0, "DejaVu Sans", 20, QFont::Normal},   {-12, 700, 1, 0, 0, "Liberation Sans", 12, QFont::Bold},
        {-30, 300, 0, 1, 1, "DejaVu Serif", 30, QFont::Light}, {0, 900, 1, 1, 0, "DejaVu Sans", -1, QFont::Black},
        {-9, 550, 0, 0, 1, "Arial", 9, QFont::DemiBold},       {-16, 1000, 0, 0, 0, "Arial", 16, QFont::Black},
        {-100000, 400, 0, 0, 0, "Arial", 8192, QFont::Normal},  // garbage height: capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.weight);
        LogFont record;
        record.lfHeight = c.height;
        record.lfWeight = c.weight;
        record.lfItalic = c.italic;
        record.lfUnderline = c.underline;
        record.lfStrikeOut = c.strikeOut;
        record.SetFaceName(QString::fromLatin1(c.face));
        const QFont font = record.ToQFont();
        EXPECT_EQ(font.pixelSize(), c.pixelSize);
        EXPECT_EQ(font.weight(), c.qtWeight);
        EXPECT_EQ(font.italic(), c.italic != 0);
        EXPECT_EQ(font.underline(), c.underline != 0);
        EXPECT_EQ(font.strikeOut(), c.strikeOut != 0);
        EXPECT_EQ(font.family(), QString::fromLatin1(c.face));
    }
}

TEST(LogFont, PositiveHeightIsTheCellHeight) {
    for (const int cell : {14, 40, 100}) {
        SCOPED_TRACE(cell);
        LogFont record;
        record.lfHeight = cell;
        record.SetFaceName(QStringLiteral("DejaVu Sans"));
        const QFont font = record.ToQFont();
        const QFontMetrics metrics(font);
        EXPECT_LT(font.pixelSize(), cell);
        // The pixel size is found so that ascent and descent together fill the cell. It is a whole
        // number, so the sum may miss the cell height by one.
        EXPECT_LE(std::abs(metrics.ascent() + metrics.descent() - cell), 1);
    }
}

TEST(LogFont, ReadsBackFromQtFont) {
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    font.setStrikeOut(true);
    const LogFont record = LogFont::FromQFont(font);
    EXPECT_EQ(record.lfHeight, -18);
    EXPECT_EQ(record.lfWeight, 700);
    EXPECT_EQ(record.lfItalic, 1);
    EXPECT_EQ(record.lfUnderline, 0);
    EXPECT_EQ(record.lfStrikeOut, 1);
    EXPECT_EQ(record.FaceName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(record.ToQFont(), font);

    // A font chosen by points is stored with its pixel height.
    QFont points(QStringLiteral("DejaVu Sans"), 12);
    const LogFont fromPoints = LogFont::FromQFont(points);
    EXPECT_LT(fromPoints.lfHeight, 0);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // A point is 1/72 inch: at 96 dpi, 12 points are 16 pixels, stored as -16. The screen's own
    // dpi is used, with one pixel of slack for rounding.
    EXPECT_NEAR(-fromPoints.lfHeight, 12 * dpi / 72, 1.0);
}

}  // namespace
}  // namespace vantrel
