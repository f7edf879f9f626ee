#include "display/picture_output.h"

#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"
#include "support/fixtures.h"
#include "support/quiet_slide_show_host.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <vector>

namespace vantrel {
namespace {

using test::WriteBytes;
using test::WritePicture;

// A FlateDecode stream's bytes inflated (qUncompress wants the expected size in front).
QByteArray Inflate(const QByteArray& deflated) { return qUncompress(QByteArray("\x00\x01\x00\x00", 4) + deflated); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PictureOutputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        item.path = PathOf("holiday.jpg");
        item.name = "holiday.jpg";
        ASSERT_TRUE(WritePicture(item.path, 40, 30, Qt::blue));
        QFile::remove(CPictureOutput::WallpaperPath());
    }

    QString PathOf(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    test::TestPlatform services;
    CPictureOutput output{services.platform, nullptr};
    CPictureItem item;
};

TEST_F(PictureOutputTest, SaveAsBitmapProposesTheTitleAsBmpInThePicturesFolder) {
    const QString target = PathOf("holiday.bmp");
    services.prompts.fileAnswers.push_back(target);
    output.SaveAsBitmap(&item);

    ASSERT_EQ(services.prompts.fileRequests.size(), 1u);
    const FileDialogRequest& request = services.prompts.fileRequests[0];
    EXPECT_EQ(request.title, "Save As Bitmap");
    EXPECT_EQ(request.filter, "Bitmap (*.bmp);;All Files (*)");
    EXPECT_EQ(request.defaultSuffix, "bmp");
    EXPECT_EQ(request.directory, dir.path());
    EXPECT_EQ(request.fileName, "holiday.bmp");
    EXPECT_TRUE(request.confirmOverwrite);

    EXPECT_TRUE(services.prompts.messages.empty());
    const QImage saved(target, "BMP");
    EXPECT_EQ(saved.size(), QSize(40, 30));
    // Only the last suffix goes: "a.b.png" is titled "a.b".
    EXPECT_EQ(SaveAsBitmapRequest("/pics/a.b.png").fileName, "a.b.bmp");
}

TEST_F(PictureOutputTest, SaveAsBitmapCancelledOrWithoutPictureDoesNothing) {
    output.SaveAsBitmap(nullptr);
    EXPECT_TRUE(services.prompts.fileRequests.empty());
    output.SaveAsBitmap(&item);  // no answer prepared: the dialog is cancelled
    EXPECT_EQ(services.prompts.fileRequests.size(), 1u);
    EXPECT_TRUE(services.prompts.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.bmp"}).isEmpty());
}

TEST_F(PictureOutputTest, SaveAsBitmapFailureSaysSoAndKeepsTheOldFile) {
    // A target that exists and is a folder cannot be replaced; one in a missing folder cannot be made.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.bmp"));
    for (const QString& target : {PathOf("taken.bmp"), PathOf("nowhere/holiday.bmp")}) {
        SCOPED_TRACE(target.toStdString());
        services.prompts.messages.clear();
        services.prompts.fileAnswers.push_back(target);
        output.SaveAsBitmap(&item);
        ASSERT_EQ(services.prompts.messages.size(), 2u);
        EXPECT_EQ(services.prompts.messages[0].caption, "COLEPicture Error");
        EXPECT_EQ(services.prompts.messages[1].text, "Faild to save the picture!");
        EXPECT_EQ(services.prompts.messages[1].caption, "");
    }

    // A picture that cannot be read leaves an existing file of the chosen name as it was.
    const QString kept = PathOf("kept.bmp");
    ASSERT_TRUE(WriteBytes(kept, "old contents"));
    ASSERT_TRUE(WriteBytes(item.path, "not a picture"));
    services.prompts.messages.clear();
    services.prompts.fileAnswers.push_back(kept);
    output.SaveAsBitmap(&item);
    EXPECT_EQ(services.prompts.texts(), QStringList{"Faild to save the picture!"});
    EXPECT_EQ(ReadAll(kept), "old contents");
}

TEST_F(PictureOutputTest, WallpaperIsWrittenAndSet) {
    output.SetAsWallpaper(&item);
    const QString wallpaper = CPictureOutput::WallpaperPath();
    EXPECT_EQ(QFileInfo(wallpaper).fileName(), "Vantrel.bmp");
    ASSERT_EQ(services.desktop.wallpapers, std::vector<QString>{wallpaper});
    EXPECT_EQ(QImage(wallpaper, "BMP").size(), QSize(40, 30));
    EXPECT_TRUE(services.prompts.messages.empty());

    // A second picture replaces the first.
    ASSERT_TRUE(WritePicture(PathOf("second.png"), 12, 9, Qt::green));
    CPictureItem second;
    second.path = PathOf("second.png");
    output.SetAsWallpaper(&second);
    EXPECT_EQ(services.desktop.wallpapers.size(), 2u);
    EXPECT_EQ(QImage(wallpaper, "BMP").size(), QSize(12, 9));
}

TEST_F(PictureOutputTest, WallpaperIsNotSetAfterAFailedSave) {
    output.SetAsWallpaper(&item);
    const QByteArray previous = ReadAll(CPictureOutput::WallpaperPath());
    ASSERT_FALSE(previous.isEmpty());
    services.desktop.wallpapers.clear();

    ASSERT_TRUE(WriteBytes(item.path, "not a picture"));
    output.SetAsWallpaper(&item);
    EXPECT_TRUE(services.desktop.wallpapers.empty());
    EXPECT_EQ(services.prompts.texts(), QStringList{"Could not set the picture as wallpaper!"});
    EXPECT_EQ(ReadAll(CPictureOutput::WallpaperPath()), previous);

    output.SetAsWallpaper(nullptr);
    EXPECT_TRUE(services.desktop.wallpapers.empty());
    EXPECT_EQ(services.prompts.messages.size(), 1u);
}

TEST_F(PictureOutputTest, WallpaperTheDesktopRefusesIsReported) {
    services.desktop.wallpaperResult = false;
    output.SetAsWallpaper(&item);
    EXPECT_EQ(services.desktop.wallpapers.size(), 1u);
    EXPECT_EQ(services.prompts.texts(), QStringList{"Could not set the picture as wallpaper!"});
}

class PrintTest : public PictureOutputTest {
protected:
    // Answers the print dialog by printing to a PDF file.
    void PrintToPdf() {
        services.prompts.printerHandlers.push_back([this](QPrinter& printer) {
            EXPECT_EQ(printer.docName(), "VTL picture");
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }

    int PageCount(const QByteArray& bytes) const {
        return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                                bytes.count("/Type /Page ") + bytes.count("/Type /Page/"));
    }

    // A PDF text string: UTF-16, big-endian, with its byte order mark.
    static QByteArray PdfText(const QString& text) {
        QByteArray bytes("\xfe\xff");
        for (const QChar c : text) bytes += char(c.unicode() >> 8), bytes += char(c.unicode() & 0xff);
        return bytes;
    }

    // The inflated content stream of the (only) page.
    static QByteArray PageContents(const QByteArray& pdf) {
        const qsizetype contents = pdf.indexOf("/Contents ");
        if (contents < 0) return {};
        const QByteArray object = pdf.mid(contents + 10, pdf.indexOf(' ', contents + 10) - contents - 10);
        const qsizetype start = pdf.indexOf("stream\n", pdf.indexOf("\n" + object + " 0 obj")) + 7;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (start < 7 || end < 0) return {};
        return Inflate(pdf.mid(start, end - start));
    }

    QString pdf = PathOf("out.pdf");
    CVantrelSettings settings;
    test::QuietSlideShowHost host;
    CSlideShow show{settings, host};
};

TEST_F(PrintTest, PrintsOnePageNamedVtlPictureAndResumesTheShow) {
    show.SetRunning(true);
    PrintToPdf();
    output.PrintPicture(&item, show);

    const QByteArray bytes = ReadAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(PageCount(bytes), 1);
    EXPECT_TRUE(bytes.contains("/Count 1"));
    EXPECT_TRUE(bytes.contains("/Title (" + PdfText("VTL picture") + ")"));
    EXPECT_TRUE(bytes.contains("/Width 40\n/Height 30"));
    EXPECT_EQ(host.runStates, (std::vector<bool>{false, true}));
    EXPECT_FALSE(show.IsShowStopped());
}

TEST_F(PrintTest, PictureIsStretchedOverThePaperFromThePrintableOffset) {
    QRectF paper, printable;
    services.prompts.printerHandlers.push_back([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Millimeter);
        paper = printer.paperRect(QPrinter::DevicePixel);
        printable = printer.pageRect(QPrinter::DevicePixel);
        return true;
    });
    output.PrintPicture(&item, show);

    // The page stream places the 40 x 30 picture with "sx 0 0 sy x y cm", in device pixels from the
    // printable area's corner.
    const QByteArray page = PageContents(ReadAll(pdf));
    const QRegularExpression placement(R"(([\d.]+) 0 0 ([\d.]+) ([\d.]+) ([\d.]+) cm\s+40 0 0 -30 0 30 cm /Im)");
    const QRegularExpressionMatch match = placement.match(QString::fromLatin1(page));
    ASSERT_TRUE(match.hasMatch()) << page.toStdString();
    EXPECT_NEAR(match.captured(1).toDouble() * 40, paper.width(), 2);
    EXPECT_NEAR(match.captured(2).toDouble() * 30, paper.height(), 2);
    EXPECT_NEAR(match.captured(3).toDouble(), printable.left() - paper.left(), 1);
    EXPECT_NEAR(match.captured(4).toDouble(), printable.top() - paper.top(), 1);
    EXPECT_GT(printable.left() - paper.left(), 100);  // the margins took effect
}

TEST_F(PrintTest, PictureNotInMemoryIsPrintedTurnedAsShown) {
    item.rotation = 1;
    PrintToPdf();
    output.PrintPicture(&item, show);
    EXPECT_TRUE(ReadAll(pdf).contains("/Width 30\n/Height 40"));
}

TEST_F(PrintTest, EmptyListPrintsAnEmptyPageAndCancelPrintsNothing) {
    show.SetRunning(false);
    PrintToPdf();
    output.PrintPicture(nullptr, show);
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_EQ(PageCount(bytes), 1);
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
    EXPECT_EQ(host.runStates, std::vector<bool>{false});  // stopped, not restarted

    QFile::remove(pdf);
    host.runStates.clear();
    output.PrintPicture(&item, show);  // the dialog is cancelled
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(host.runStates.empty());
}

}  // namespace
}  // namespace vantrel
