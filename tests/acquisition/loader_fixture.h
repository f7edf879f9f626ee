#pragma once

#include "acquisition/loader_host.h"
#include "acquisition/picture_loader.h"
#include "acquisition/wait_dlg.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"
#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

namespace vantrel::test {

// The window around the loader and the slide show: logs every status text, repaint and pump, and
// calls a hook at each pump (a user acting while the load works).
class LoaderTestHost final : public LoaderHost, public SlideShowHost {
public:
    QWidget* OwnerWindow() override { return &owner; }
    void SetStatusText(const QString& text, bool append = false) override {
        Q_UNUSED(append);
        statusTexts << text;
    }
    void InvalidatePicture() override { invalidatesWhilePainting << painting; }
    void PumpMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    void SetPainting(bool on) override { painting = on; }
    void SetRunState(bool) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void SetSpeedText(int) override {}

    QWidget owner;
    QStringList statusTexts;
    QList<bool> invalidatesWhilePainting;
    bool painting = false;
    int pumps = 0;
    std::function<void()> onPump;
};

// A loader over a slide show, with test services and a temporary folder.
struct LoaderFixture {
    LoaderFixture();

    // The folder question is answered with `folder` (or cancelled when it is empty).
    void AnswerFolder(const QString& folder);
    // Creates `relative` below the temporary folder with one picture of the suffix's format (or,
    // for an unknown suffix, a few bytes); its full path.
    QString Picture(const QString& relative, int width = 8, int height = 6);
    QString Folder(const QString& relative);
    QString Path(const QString& relative) const { return dir.filePath(relative); }
    // The names of the listed pictures, in list order.
    QStringList Names() const;

    TestPlatform services;
    CVantrelSettings settings;
    LoaderTestHost host;
    CSlideShow show{settings, host};
    CPictureLoader loader{show, settings, services.platform, host};
    QTemporaryDir dir;
};

// The wait dialog on screen, or null.
CWaitDlg* VisibleWaitDialog();
// Presses its Cancel button as a user does.
void ClickCancel(CWaitDlg& wait);

// A JPEG with an Exif block whose one property (the picture description) holds `descriptionBytes`
// bytes, so its property items take 16 + descriptionBytes bytes.
QByteArray ExifJpeg(int descriptionBytes);

}  // namespace vantrel::test
