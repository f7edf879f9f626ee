#include "image/device_bytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel {
namespace {

QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return bytes;
}

// A pipe-like device: no size, a few hundred bytes per read.
class Trickle : public QIODevice {
public:
    explicit Trickle(QByteArray source) : source(std::move(source)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>({maxSize, 700, source.size() - at});
        if (n <= 0) return -1;
        std::copy_n(source.constData() + at, n, data);
        at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray source;
    qint64 at = 0;
};

// A picture held in memory keeps exactly its bytes: a file just over a power of two (where a
// doubling buffer holds almost twice as much), read after the format was sniffed with peek.
TEST(DeviceBytes, AFileIsReadIntoABlockOfItsOwnSize) {
    QTemporaryDir dir;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(4 * 1024 * 1024 + 17)}) {
        const QByteArray content = Pattern(size);
        QFile out(dir.filePath("picture"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(content), size);
        out.close();

        QFile in(dir.filePath("picture"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        in.peek(64);
        const QByteArray bytes = ReadRemainingBytes(in);
        EXPECT_EQ(bytes, content) << size;
        EXPECT_LE(bytes.capacity(), std::max<qsizetype>(size, 64)) << size;
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(DeviceBytes, ReadsFromTheDevicesPositionAndToTheEndOfASequentialDevice) {
    const QByteArray content = Pattern(100000);
    QBuffer buffer;
    buffer.setData(content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(40000));
    EXPECT_EQ(ReadRemainingBytes(buffer), content.mid(40000));

    Trickle pipe(content);
    const QByteArray piped = ReadRemainingBytes(pipe);
    EXPECT_EQ(piped, content);
    EXPECT_EQ(piped.capacity(), piped.size());
}

}  // namespace
}  // namespace vantrel
