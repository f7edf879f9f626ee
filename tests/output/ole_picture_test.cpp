/*
 * Checks the path from a picture file on disk through loading to a 24-bit Windows bitmap, and the
 * messages shown when a file cannot be read or written. The fixture gives each test its own
 * temporary folder, a recorder for prompts and a picture object that reports to it. Output is
 * verified twice: the header fields are compared byte by byte with the expected layout, and Qt
 * then decodes the file so that pixels can be compared with the source. A picture must be loaded
 * before it can be saved; after a failed load or a Free, saving returns false and creates no file.
 */
#include "display/ole_picture.h"

#include "support/fixtures.h"
#include "support/scripted_prompts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::WriteBytes;

// Reads a little-endian value whatever the host's byte order. There is no bounds check, so the
// caller must know that offset plus the size of T fits in the data.
template <typename T>
T Field(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The header fields a bitmap reader relies on, checked against the size and data actually written.
void ExpectWindowsBitmap(const QByteArray& file, int width, int height) {
    // Guards the field reads below, the last of which ends at byte 42. A failed ASSERT leaves only
    // this helper; the calling test carries on.
    ASSERT_GE(file.size(), 54);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    // Rows are padded to a multiple of four bytes: 37 pixels take 111 bytes and become 112, so a
    // 37 by 22 file is 54 + 112 * 22 = 2518 bytes.
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    EXPECT_EQ(Field<quint32>(file, 2), static_cast<quint32>(file.size()));
    EXPECT_EQ(file.size(), 54 + stride * height);
    EXPECT_EQ(Field<quint32>(file, 10), 54u);  // pixel data offset
    EXPECT_EQ(Field<quint32>(file, 14), 40u);  // info header size
    EXPECT_EQ(Field<qint32>(file, 18), width);
    EXPECT_EQ(Field<qint32>(file, 22), height);  // positive: bottom-up
    EXPECT_EQ(Field<quint16>(file, 26), 1);
    EXPECT_EQ(Field<quint16>(file, 28), 24);
    EXPECT_EQ(Field<quint32>(file, 30), 0u);  // uncompressed
    EXPECT_EQ(Field<quint32>(file, 34), static_cast<quint32>(stride * height));
    // The field counts pixels per metre: 96 / 0.0254 is about 3779.5, rounded up.
    EXPECT_EQ(Field<qint32>(file, 38), 3780);  // 96 dpi
}

// A file that cannot be opened gives an empty array, which then fails the minimum size check in
// ExpectWindowsBitmap.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture whose quadrants differ, so a flipped or mirrored bitmap shows.
QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The right and lower parts take the remainder, so odd sizes are fully covered: a width of 37
    // splits into 18 and 19. This matters because a new QImage starts with uninitialised pixels.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// Compares each channel on its own, limits included, and ignores alpha.
bool Near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

class OlePictureTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    // Must stay declared before picture, whose initialiser uses it; members are constructed in
    // declaration order.
    ScriptedPrompts prompts;
    COLEPicture picture{prompts, nullptr};
};

TEST_F(OlePictureTest, JpegAndPngBecomeBitmapsThatReadBackPixelForPixel) {
    // Odd widths make the rows need padding; JPEG is lossy, PNG exact.
    struct Case {
        const char* name;
        const char* format;
        int tolerance;
    };
    for (const Case& c : {Case{"photo.jpg", "JPEG", 40}, Case{"drawing.png", "PNG", 0}}) {
        SCOPED_TRACE(c.name);
        const QImage source = Quadrants(37, 22);
        const QString input = PathOf(c.name);
        ASSERT_TRUE(source.save(input, c.format, 100));

        // The same picture object serves both rounds, so the second load must replace everything
        // left by the first.
        ASSERT_TRUE(picture.Load(input));
        EXPECT_EQ(picture.fileName, input);
        EXPECT_EQ(picture.pixelWidth, 37);
        EXPECT_EQ(picture.pixelHeight, 22);
        // This is the size of the encoded file on disk, not of the decoded pixels.
        EXPECT_EQ(picture.fileLength, static_cast<quint32>(QFileInfo(input).size()));

        const QString output = PathOf(QString::fromLatin1(c.name) + ".bmp");
        ASSERT_TRUE(picture.SaveAsBitmap(output));
        const QByteArray bytes = ReadAll(output);
        ExpectWindowsBitmap(bytes, 37, 22);

        const QImage back = QImage::fromData(bytes, "BMP");
        ASSERT_EQ(back.size(), QSize(37, 22));
        // One point in each quadrant, clear of the borders at x = 18 and y = 11, where JPEG blurs
        // the colours together.
        for (const QPoint p : {QPoint(4, 4), QPoint(32, 4), QPoint(4, 18), QPoint(32, 18)})
            EXPECT_TRUE(Near(back.pixelColor(p), source.pixelColor(p), c.tolerance))
                << p.x() << "," << p.y() << " " << back.pixelColor(p).name().toStdString();
        EXPECT_TRUE(prompts.messages.empty());
    }
}

TEST(WindowsBitmapTest, EveryPixelFormatIsWrittenWithTransparencyOverWhite) {
    // Opaque blue, half-transparent red, fully transparent: in each way a decoder may hand them over.
    QImage straight(3, 1, QImage::Format_ARGB32);
    straight.setPixelColor(0, 0, QColor(0, 0, 255));
    straight.setPixelColor(1, 0, QColor(255, 0, 0, 128));
    // The hidden green must not show: with zero alpha only the white background may remain.
    straight.setPixelColor(2, 0, QColor(0, 255, 0, 0));
    QImage indexed(3, 1, QImage::Format_Indexed8);  // as GIF pictures come
    indexed.setColorTable({straight.pixel(0, 0), straight.pixel(1, 0), straight.pixel(2, 0)});
    for (int x = 0; x < 3; ++x) indexed.setPixel(x, 0, static_cast<uint>(x));
    // Premultiplied storage holds the half-transparent red as about 128 instead of 255, so a
    // writer that mixed up the two alpha forms would produce a wrong shade here.
    const QImage formats[] = {straight, straight.convertToFormat(QImage::Format_ARGB32_Premultiplied), indexed,
                              straight.convertToFormat(QImage::Format_RGBA8888)};
    for (const QImage& image : formats) {
        SCOPED_TRACE(image.format());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteWindowsBitmap(image, buffer));
        ExpectWindowsBitmap(buffer.data(), 3, 1);
        const QImage back = QImage::fromData(buffer.data(), "BMP");
        EXPECT_EQ(back.pixelColor(0, 0), QColor(0, 0, 255));
        // Red at alpha 128 over white leaves 255 - 128 = 127 in green and blue. The tolerance of 2
        // absorbs rounding in the format conversions.
        EXPECT_TRUE(Near(back.pixelColor(1, 0), QColor(255, 127, 127), 2))
            << back.pixelColor(1, 0).name().toStdString();
        EXPECT_EQ(back.pixelColor(2, 0), QColor(Qt::white));
    }
    // The buffer is open for writing, so the refusal below comes from the null image and not from
    // the device.
    QBuffer unused;
    unused.open(QIODevice::WriteOnly);
    EXPECT_FALSE(WriteWindowsBitmap(QImage(), unused));
}

TEST_F(OlePictureTest, MissingFileIsReportedInTheFileClassesWords) {
    const QString missing = PathOf("gone.jpg");
    EXPECT_FALSE(picture.Load(missing));
    // Has to be an ASSERT, because the next lines index the first message.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, missing + " was not found.");
    EXPECT_EQ(prompts.messages[0].caption, "COLEPicture Error");
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(picture.fileLength, 0u);
    EXPECT_EQ(picture.pixelWidth, 0);
}

TEST_F(OlePictureTest, NotAPictureLoadsNothingAndSavesNothing) {
    ASSERT_TRUE(WriteBytes(PathOf("notes.jpg"), "just some text, not a picture"));
    const QString output = PathOf("notes.bmp");
    EXPECT_FALSE(picture.Load(PathOf("notes.jpg")));
    // The length is set even though decoding failed: the text is 29 bytes long. Only a file that
    // could not be opened leaves it at 0.
    EXPECT_EQ(picture.fileLength, 29u);
    EXPECT_FALSE(picture.SaveAsBitmap(output));
    EXPECT_FALSE(QFile::exists(output));
    // Undecodable content is signalled by the return value alone, both on load and on save;
    // prompts are for file errors.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(OlePictureTest, UnwritableTargetIsReportedAndLeavesNoFile) {
    ASSERT_TRUE(test::WritePicture(PathOf("a.png"), 8, 8));
    ASSERT_TRUE(picture.Load(PathOf("a.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        QString target;
        QString text;
    };
    // The parent folder does not exist, which gives a different message from a target that is
    // itself a folder.
    const QString noFolder = PathOf("missing/a.bmp");
    for (const Case& c : {Case{noFolder, noFolder + " contains an invalid path."},
                          Case{PathOf("folder"), "Access to " + PathOf("folder") + " was denied."}}) {
        SCOPED_TRACE(c.target.toStdString());
        // The recorder collects across rounds, and the check below expects exactly one message.
        prompts.messages.clear();
        EXPECT_FALSE(picture.SaveAsBitmap(c.target));
        ASSERT_EQ(prompts.texts(), QStringList{c.text});
        EXPECT_EQ(prompts.messages[0].caption, "COLEPicture Error");
    }
    EXPECT_FALSE(QFile::exists(noFolder));
    // A failed save must not remove what already stood at the target path.
    EXPECT_TRUE(QFileInfo(PathOf("folder")).isDir());
}

TEST_F(OlePictureTest, FreeForgetsThePicture) {
    ASSERT_TRUE(test::WritePicture(PathOf("a.png"), 8, 6));
    ASSERT_TRUE(picture.Load(PathOf("a.png")));
    picture.Free();
    EXPECT_TRUE(picture.picture.isNull());
    EXPECT_EQ(picture.pixelWidth, 0);
    EXPECT_EQ(picture.pixelHeight, 0);
    EXPECT_EQ(picture.fileLength, 0u);
    // After Free the object behaves as if nothing had been loaded, although the source file is
    // still on disk.
    EXPECT_FALSE(picture.SaveAsBitmap(PathOf("a.bmp")));
    EXPECT_FALSE(QFile::exists(PathOf("a.bmp")));
}

TEST(FileErrorTextTest, LongMessagesAreCutTo255Characters) {
    // The path alone has 301 characters, so the limit already falls inside it. The start of the
    // message is kept and the end, including the wording after the path, is lost.
    const QString path = "/" + QString(300, 'x');
    const QString text = FileErrorText(FileErrorKind::NotFound, path);
    EXPECT_EQ(text.size(), 255);
    EXPECT_TRUE(text.startsWith("/xxx"));
}

}  // namespace
}  // namespace vantrel
