/*
 * Checks the status line's text for a picture and the wording of file sizes. JpegTaken() builds a
 * JPEG, with an Exif date if one is given, and the test loads it and passes image and item to
 * StatusLineText, which must leave out the facts it lacks.
 */
#include "display/picture_view.h"
#include "engine/picture_item.h"
#include "image/picture_image.h"

#include <libexif/exif-data.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vantrel {
namespace {

// A 64 x 48 JPEG; with `taken`, an Exif block whose DateTimeOriginal holds it ("YYYY:MM:DD HH:MM:SS").
QByteArray JpegTaken(const char* taken) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    if (!taken) return jpeg;

    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), exif_data_unref);
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    // The entry must belong to the data before it is initialized, because libexif takes the byte
    // order from its parent.
    exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], entry);
    exif_entry_initialize(entry, EXIF_TAG_DATE_TIME_ORIGINAL);
    // The date's 19 characters and the terminator make 20 bytes; the minimum keeps the copy within
    // the entry.
    std::memcpy(entry->data, taken, std::min<size_t>(entry->size, std::strlen(taken) + 1));
    // The directory holds its own reference, so this gives up only ours.
    exif_entry_unref(entry);
    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &block, &size);
    QByteArray app1("\xFF\xE1", 2);
    // A segment's length counts its own two bytes but not the marker, high byte first: a 298-byte
    // block gives 300, written as 01 2C.
    const unsigned int length = size + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append(reinterpret_cast<const char*>(block), int(size));
    std::free(block);
    // The segment goes right behind the two-byte start marker.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

TEST(PictureFacts, TheFactsFormNamesSizeFileSizeAndTheDateTaken) {
    QTemporaryDir dir;
    struct Row {
        const char* taken;
        const char* sizeText;
        QString expected;
    };
    // 2516582 bytes / 1048576 is 2.4 MB. An empty size text drops the size, and the seconds are
    // never shown.
    const Row rows[] = {
        {"2024:07:14 16:02:33", "2516582", "3 of 40      Name:  beach.jpg  64 x 48  2.4 MB  2024-07-14 16:02"},
        {nullptr, "2048", "3 of 40      Name:  beach.jpg  64 x 48  2 KB"},
        {"0000:00:00 00:00:00", "", "3 of 40      Name:  beach.jpg  64 x 48"},  // a camera without a clock
    };
    for (const Row& row : rows) {
        const QString path = dir.filePath("beach.jpg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(JpegTaken(row.taken));
        file.close();
        CPictureItem item;
        item.name = "beach.jpg";
        item.path = path;
        item.sizeText = row.sizeText;
        CPictureImage image;
        ASSERT_TRUE(image.LoadFromFile(path));
        EXPECT_EQ(StatusLineText(3, 3, 40, item, &image), row.expected) << (row.taken ? row.taken : "no date");
        // The design's forms stay as they are.
        EXPECT_EQ(StatusLineText(1, 3, 40, item, &image), "3 of 40      Name:  beach.jpg");
        EXPECT_EQ(StatusLineText(0, 3, 40, item, &image), "3 of 40      ");
    }
}

TEST(PictureFacts, FileSizesReadAsPeopleReadThem) {
    EXPECT_EQ(FileSizeText(0), "0 KB");
    EXPECT_EQ(FileSizeText(1), "1 KB");
    // Kilobytes round up, so one byte below a megabyte still reads 1024 KB.
    EXPECT_EQ(FileSizeText(1024 * 1024 - 1), "1024 KB");
    EXPECT_EQ(FileSizeText(1024 * 1024), "1.0 MB");
    // 3 << 30 is 3221225472, too large for a 32-bit int, hence the qint64.
    EXPECT_EQ(FileSizeText(qint64(3) << 30), "3.0 GB");
}

}  // namespace
}  // namespace vantrel
