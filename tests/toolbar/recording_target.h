#pragma once

#include "toolbar/app_bar_notify_target.h"

#include <QCursor>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel::test {

// A toolbar's notify target that records what it is told; `onCommand` can act like the main window.
class RecordingTarget final : public AppBarNotifyTarget {
public:
    using Sent = std::pair<int, int>;  // code, value

    int OnAppBarCallback(int code, int value) override {
        sent.emplace_back(code, value);
        if (onCommand) onCommand(code, value);
        return 0;
    }
    void OnAboutKey() override { ++aboutKeys; }
    void ShowPointer() override { ++pointerShown; }
    void TakeFocus() override { ++focusTaken; }
    void SetZoomCursor(const QCursor& c) override { cursor = c; }

    std::vector<Sent> sent;
    std::function<void(int, int)> onCommand;
    int aboutKeys = 0;
    int pointerShown = 0;
    int focusTaken = 0;
    std::optional<QCursor> cursor;
};

}  // namespace vantrel::test
