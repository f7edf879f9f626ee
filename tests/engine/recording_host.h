#pragma once

#include "engine/slide_show.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>

#include <functional>
#include <utility>

namespace vantrel::test {

// A slide show host that writes every call into a log, with hooks for the pump and the load.
class RecordingHost final : public SlideShowHost {
public:
    void SetRunState(bool running) override { log << QStringLiteral("run %1").arg(running); }
    void SetProgressRange(int seconds) override { log << QStringLiteral("range %1").arg(seconds); }
    void StepProgress() override { log << QStringLiteral("step"); }
    void SetStatusText(const QString& text, bool append) override {
        log << QStringLiteral("status [%1]%2").arg(text, append ? QStringLiteral(" +") : QString());
    }
    void SetSpeedText(int seconds) override { log << QStringLiteral("speed %1").arg(seconds); }
    void InvalidatePicture() override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        log << (cursor && cursor->shape() == Qt::WaitCursor ? QStringLiteral("invalidate (wait)")
                                                            : QStringLiteral("invalidate"));
    }
    void PumpMessages() override {
        log << QStringLiteral("pump");
        if (onPump) onPump();
    }
    bool IsViewOff() override { return viewOff; }
    void ToggleView() override {
        log << QStringLiteral("toggle view");
        viewOff = !viewOff;
    }
    void LoadPicturesFromFolder() override {
        log << QStringLiteral("load");
        if (onLoad) onLoad();
    }

    QStringList Take() { return std::exchange(log, {}); }

    QStringList log;
    bool viewOff = false;
    std::function<void()> onPump;
    std::function<void()> onLoad;
};

}  // namespace vantrel::test
