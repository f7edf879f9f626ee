#pragma once

#include "acquisition/loader_host.h"
#include "acquisition/picture_loader.h"
#include "display/picture_view.h"
#include "engine/slide_show.h"
#include "image/picture_image.h"
#include "persistence/vantrel_settings.h"
#include "support/test_platform.h"

#include <QString>
#include <QWidget>

namespace vantrel::test {

// The window around a loader, a slide show and the painting, reduced to what they report to it.
class QuietHost final : public LoaderHost, public SlideShowHost, public PicturePainterHost {
public:
    QWidget* OwnerWindow() override { return &owner; }
    void SetStatusText(const QString& text, bool append) override { status = append ? status + text : text; }
    void InvalidatePicture() override {}
    void PumpMessages() override {}
    void SetPainting(bool) override {}
    void SetRunState(bool) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void SetSpeedText(int) override {}
    bool HasToolbar() override { return false; }
    bool ToolbarAutoHide() override { return false; }
    int ToolbarHeight() override { return 0; }
    void RestoreStatusText() override {}
    void PlaySlideSound() override {}
    void InvalidateWindow() override {}

    QWidget owner;
    QString status;
};

// Loader, slide show and painter over test services; pictures in load order, the show stopped.
struct LoaderHarness {
    LoaderHarness() {
        settings.SortType = 0;
        settings.AutoRunOnLoad = 0;
        show.SetRunning(false);
    }

    TestPlatform services;
    CVantrelSettings settings;
    QuietHost host;
    CSlideShow show{settings, host};
    CPictureLoader loader{show, settings, services.platform, host};
    CPictureImage startImage;
    CPictureView painter{settings, show, startImage, host, services.prompts};
};

}  // namespace vantrel::test
