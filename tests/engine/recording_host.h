/*
 * Turns each call a slide show makes on its host into one line of text, which lets a test compare
 * the order and the arguments of the calls with a list of strings. Take() hands over the lines and
 * leaves the log empty, so the next comparison sees only later calls.
 */
#pragma once

#include "engine/slide_show.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>

#include <utility>

namespace vantrel::test {

// A slide show host that writes every call into a log.
class RecordingHost final : public SlideShowHost {
public:
    void SetRunState(bool running) override { log << QStringLiteral("run %1").arg(running); }
    void SetProgressRange(int seconds) override { log << QStringLiteral("range %1").arg(seconds); }
    void StepProgress() override { log << QStringLiteral("step"); }
    void SetStatusText(const QString& text, bool append) override {
        log << QStringLiteral("status [%1]%2").arg(text, append ? QStringLiteral(" +") : QString());
    }
    void SetSpeedText(int seconds) override { log << QStringLiteral("speed %1").arg(seconds); }
    // overrideCursor() is null while no override is set, so it is tested before its shape is read.
    void InvalidatePicture() override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        log << (cursor && cursor->shape() == Qt::WaitCursor ? QStringLiteral("invalidate (wait)")
                                                            : QStringLiteral("invalidate"));
    }

    QStringList Take() { return std::exchange(log, {}); }

    QStringList log;
};

}  // namespace vantrel::test
