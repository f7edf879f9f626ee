#pragma once

#include "platform/idle_inhibitor.h"

#include <QStringList>

namespace vantrel {

// IdleInhibitor for tests: keeps the state and records each effective call ("inhibit:<reason>",
// "release", "poke"), with the same idempotence as the real one.
class RecordingIdleInhibitor final : public IdleInhibitor {
public:
    void Inhibit(const QString& reason) override {
        if (inhibited) return;
        inhibited = true;
        calls << QStringLiteral("inhibit:") + reason;
    }
    void Release() override {
        if (!inhibited) return;
        inhibited = false;
        calls << QStringLiteral("release");
    }
    void Poke() override {
        if (inhibited) calls << QStringLiteral("poke");
    }

    bool inhibited = false;
    QStringList calls;
};

}  // namespace vantrel
