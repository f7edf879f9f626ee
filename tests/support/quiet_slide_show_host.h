#pragma once

#include "engine/slide_show.h"

#include <vector>

namespace vantrel::test {

// A slide show host that does nothing but remember the run states it was given.
class QuietSlideShowHost : public SlideShowHost {
public:
    void SetRunState(bool running) override { runStates.push_back(running); }
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void SetStatusText(const QString&, bool) override {}
    void SetSpeedText(int) override {}
    void InvalidatePicture() override {}

    std::vector<bool> runStates;
};

}  // namespace vantrel::test
