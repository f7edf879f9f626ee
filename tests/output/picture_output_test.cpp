/*
 * Runs CPictureOutput through its three jobs, saving a picture as a bitmap, making it the
 * wallpaper and printing it, and checks both the files left on disk and what the user is told. The
 * fixtures give it a platform whose dialogs take prepared answers and whose desktop records its
 * calls, so a test queues an answer, calls a method and then reads the records. With no answer
 * queued, a dialog counts as cancelled. Printing goes to a PDF, which is checked as raw bytes or
 * rendered back to pixels. The last test opens the real print dialog instead.
 */
#include "display/picture_output.h"

#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"
#include "platform/dialog_prompts.h"
#include "support/fixtures.h"
#include "support/quiet_slide_show_host.h"
#include "support/test_platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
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

// HOME points to dir from SetUp to TearDown, and TearDown runs before the members are destroyed,
// so the variable is put back while the folder still exists. output is built from
// services.platform and so has to stay declared after services.
class PictureOutputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The wallpaper's folder under a home of this test's own: each test runs in a process of its
        // own at the same time as the others, and each clears the wallpaper first.
        home = qgetenv("HOME");
        // This has to come before WallpaperPath is used, which happens below to remove an earlier
        // wallpaper; asked too soon, it would answer for the home outside this test.
        qputenv("HOME", dir.path().toLocal8Bit());
        item.path = PathOf("holiday.jpg");
        item.name = "holiday.jpg";
        ASSERT_TRUE(WritePicture(item.path, 40, 30, Qt::blue));
        QFile::remove(CPictureOutput::WallpaperPath());
    }
    void TearDown() override { qputenv("HOME", home); }

    QString PathOf(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QByteArray home;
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
    // Naming the format keeps the loader from probing for others: a file that held, say, a JPEG
    // under this name would load as a null image of size 0 x 0.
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
        // A target that cannot be written gives two messages, one captioned COLEPicture Error and
        // then the general one; a picture that cannot be read, as further down, gives the general
        // one alone.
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
    // ReadAll gives an empty array for a missing file, so without this check the comparison
    // further down would also hold if no wallpaper had been written at all.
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

// Adds a slide show and a PDF target for the printer. pdf can call PathOf in its initialiser
// because the base class, with dir, is built first; show is built from settings and host, so both
// stay declared ahead of it.
class PrintTest : public PictureOutputTest {
protected:
    // Answers the print dialog by printing to a PDF file.
    void PrintToPdf() {
        // The handler runs when PrintPicture asks for a printer, so the document name must already
        // be set by then. Returning true counts as accepting the dialog.
        services.prompts.printerHandlers.push_back([this](QPrinter& printer) {
            EXPECT_EQ(printer.docName(), "VTL picture");
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }

    // Counts page objects by the character that follows the name, because a bare search for /Type
    // /Page would also match /Type /Pages, the node of the page tree.
    int PageCount(const QByteArray& bytes) const {
        return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                                bytes.count("/Type /Page ") + bytes.count("/Type /Page/"));
    }

    // A PDF text string: UTF-16, big-endian, with its byte order mark.
    static QByteArray PdfText(const QString& text) {
        // For V, U+0056, the loop appends 00 56. Parentheses and backslashes are not escaped, so
        // the text given must have none if it is to be found between the brackets of a PDF string.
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

// The page rendered by the PDF renderer at `dpi`; a null image when it cannot be rendered.
QImage RenderedPage(const QString& pdf, int dpi) {
    QProcess render;
    const QString stem = pdf + QStringLiteral(".page");
    // With -singlefile the output is named after the stem with no page number added, which is the
    // name read back below.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, stem});
    // A renderer that is not installed does not start, and waitForFinished then returns false, so
    // that case ends here as well.
    if (!render.waitForFinished(30000) || render.exitCode() != 0) return QImage();
    return QImage(stem + QStringLiteral(".png"));
}

// The smallest rectangle holding every clearly blue pixel.
QRect BlueBounds(const QImage& page) {
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Qt::blue is 0, 0, 255; an edge pixel blended half with white is about 128, 128, 255
            // and is left out. The first hit replaces the null rectangle, and with no hit the
            // result stays null.
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

TEST_F(PrintTest, PictureFitsThePrintableAreaCentredWithItsShapeKept) {
    // A wide picture on portrait A4, as it is and turned a quarter.
    ASSERT_TRUE(WritePicture(item.path, 160, 90, Qt::blue));
    // A4 is about 595 x 842 points, so the margins set below leave 555 x 782, or about 277 x 391
    // pixels at 36 dpi. The unturned picture is then limited by its width, at 277 x 156, and the
    // turned one by its height, at 220 x 391, so the two cases cover both limits.
    const struct {
        int rotation;
        double shape;  // width / height on the page
    } cases[] = {{0, 16.0 / 9.0}, {1, 9.0 / 16.0}};
    constexpr int Dpi = 36;
    for (const auto& c : cases) {
        item.rotation = c.rotation;
        QRectF printable;  // in points, on the paper
        // The handler runs inside PrintPicture, so printable is filled in before it is used below.
        // It is read last, after the size, orientation and margins that it depends on.
        services.prompts.printerHandlers.push_back([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Portrait);
            printer.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Point);
            printable = printer.pageLayout().paintRect(QPageLayout::Point);
            return true;
        });
        output.PrintPicture(&item, show);
        const QImage page = RenderedPage(pdf, Dpi);
        ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the page";
        const double scale = Dpi / 72.0;
        const QRectF area(printable.left() * scale, printable.top() * scale, printable.width() * scale,
                          printable.height() * scale);
        const QRect picture = BlueBounds(page);
        ASSERT_FALSE(picture.isEmpty()) << c.rotation;
        // Inside the printable area, nothing cut off.
        EXPECT_GE(picture.left(), area.left() - 1) << c.rotation;
        EXPECT_GE(picture.top(), area.top() - 1) << c.rotation;
        // QRect::right() is the last pixel inside, left + width - 1, unlike that of QRectF; the
        // pixel of slack takes up rounding.
        EXPECT_LE(picture.right(), area.right() + 1) << c.rotation;
        EXPECT_LE(picture.bottom(), area.bottom() + 1) << c.rotation;
        // Its shape kept, as large as fits, centred.
        EXPECT_NEAR(double(picture.width()) / picture.height(), c.shape, 0.03) << c.rotation;
        EXPECT_TRUE(std::abs(picture.width() - area.width()) <= 2 || std::abs(picture.height() - area.height()) <= 2)
            << c.rotation;
        EXPECT_NEAR(picture.center().x(), area.center().x(), 2) << c.rotation;
        EXPECT_NEAR(picture.center().y(), area.center().y(), 2) << c.rotation;
    }
}

TEST_F(PrintTest, PictureNotInMemoryIsPrintedTurnedAsShown) {
    // item carries a path but no loaded image, so the picture is read from its file; the quarter
    // turn makes 30 x 40 of 40 x 30.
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

TEST(PrintDialogTest, OffersOnlyTheOnePage) {
    DialogPrompts prompts;
    QPrinter printer;
    printer.setFromTo(1, 1);
    int minPage = -1, maxPage = -1;
    // ChoosePrinter blocks in the dialog's own event loop, so the timer has to be started first;
    // it fires in that loop, reads the page range and closes the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            minPage = dialog->minPage();
            maxPage = dialog->maxPage();
            dialog->reject();
        }
    });
    // The false comes from reject() above. Both values stay at -1 if no QPrintDialog was the
    // active modal widget, which tells a dialog that was not found from one with a wrong range.
    EXPECT_FALSE(prompts.ChoosePrinter(nullptr, printer));
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 1);
}

}  // namespace
}  // namespace vantrel
