#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace vantrel::test {

// Writes a picture of the given size, filled with one colour, in the format of the suffix of
// `path` (png, jpg, bmp, gif, tif, ico); true on success.
bool WritePicture(const QString& path, int width, int height, const QColor& color = Qt::red);

// Writes bytes to a file; true on success.
bool WriteBytes(const QString& path, const QByteArray& bytes);

// Waits, pumping events, until the predicate holds or the time runs out; the predicate's result.
template <typename Predicate>
bool WaitUntil(Predicate predicate, int timeoutMs = 5000);

}  // namespace vantrel::test

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Predicate>
bool vantrel::test::WaitUntil(Predicate predicate, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
