#include "engine/slide_show.h"

#include "engine/picture_sort.h"
#include "persistence/vantrel_settings.h"

#include <cstdint>

namespace vantrel {

namespace {
// Random draws that may hit already drawn pictures, per picture, before the list is scanned.
constexpr std::int64_t RandomTriesPerPicture = 210;
}  // namespace

CSlideShow::CSlideShow(CVantrelSettings& settings, SlideShowHost& host) : settings(settings), host(host) {}

void CSlideShow::StartShow() {
    running = 1;
    host.SetRunState(true);
}

void CSlideShow::StopShow() {
    running = 0;
    host.SetRunState(false);
}

void CSlideShow::Stop() {
    StopShow();
    host.SetStatusText(QStringLiteral(" Stop slideshow"));
}

void CSlideShow::OnTimerTick() {
    if (IsShowStopped()) return;
    ++tickCount;
    host.StepProgress();
    // Compared unsigned: an interval of 0 acts like 1.
    if (tickCount < static_cast<std::uint32_t>(settings.SlideSecInterva)) return;
    tickCount = 0;
    if (pictures.IsEmpty()) {
        StopShow();
        return;
    }
    Advance(+1);
    host.InvalidatePicture();
    host.SetProgressRange(settings.SlideSecInterva);
}

void CSlideShow::Advance(int step) {
    const int count = pictures.Count();
    previous = current;
    current += step;
    if (current > count - 1) current = 0;
    if (current < 0) current = count - 1;
    ForgetRandomDraw();
}

void CSlideShow::ClearPictures() {
    current = -1;
    previous = -1;
    tickCount = 0;
    pictures.Clear();
}

void CSlideShow::OnPicturesLoaded(bool showSingle) {
    tickCount = static_cast<std::uint32_t>(settings.SlideSecInterva) - 1u;
    const int count = pictures.Count();
    if (showSingle && count == 1) {
        current = 0;
        host.InvalidatePicture();
    } else if ((!showSingle || count >= 2) && settings.AutoRunOnLoad != 0) {
        StartShow();
    }
}

void CSlideShow::Run() {
    if (!pictures.IsEmpty()) {
        StartShow();
        host.SetStatusText(QStringLiteral(" Run slideshow"));
    } else {
        // A load attempt stops the show; make sure it is stopped even when none was made.
        if (!IsShowStopped()) StopShow();
        host.SetStatusText(QStringLiteral(" No picture to show!"));
    }
}

bool CSlideShow::StepForward() {
    if (pictures.IsEmpty()) return false;
    Advance(+1);
    Shown(QStringLiteral(" Next"));
    return true;
}

bool CSlideShow::StepBack() {
    if (pictures.IsEmpty()) return false;
    Advance(-1);
    Shown(QStringLiteral(" Preview"));
    return true;
}

bool CSlideShow::StepToFirst() { return StepTo(0, QStringLiteral(" First")); }

bool CSlideShow::StepToLast() { return StepTo(-1, QStringLiteral(" Last")); }

// position -1 stands for the last one.
bool CSlideShow::StepTo(int position, const QString& status) {
    if (pictures.IsEmpty()) return false;
    previous = current;
    current = position < 0 ? pictures.Count() - 1 : position;
    ForgetRandomDraw();
    Shown(status);
    return true;
}

// After a step: the interval starts again and the new position is shown.
void CSlideShow::Shown(const QString& status) {
    tickCount = 0;
    host.SetProgressRange(settings.SlideSecInterva);
    host.InvalidatePicture();
    host.SetStatusText(status);
}

void CSlideShow::SetSpeed(int seconds) {
    if (seconds < 0) return;
    settings.SlideSecInterva = CVantrelSettings::Clamped(&CVantrelSettings::SlideSecInterva, seconds);
    host.SetSpeedText(settings.SlideSecInterva);
}

void CSlideShow::SortPictures() {
    host.SetStatusText(QStringLiteral("Sorting pictures..."));
    const std::vector<std::int32_t> positions = SortPositions(pictures, settings.SortType, settings.SortDesc != 0);
    for (size_t i = 0; i < positions.size(); ++i) pictures.At(static_cast<int>(i)).order = positions[i];
    // The sort overwrote the random marks (or the order changed): the next look at the current
    // picture draws again.
    ForgetRandomDraw();
    host.SetStatusText(QStringLiteral(" "));
}

int CSlideShow::LookupPicture(int position) {
    if (settings.SortType == sort_type::Random) return DrawRandomPicture();
    const int count = pictures.Count();
    for (int i = 0; i < count; ++i)
        if (pictures.At(i).order == position) return i;
    return 0;
}

int CSlideShow::DrawRandomPicture() {
    const int n = pictures.Count();
    if (n == 0) return 0;  // nothing to draw from (and no division by zero)
    for (;;) {
        if (randomPicks == 0 || randomPicks >= n) {
            // A new cycle: nothing drawn yet.
            for (int i = 0; i < n; ++i) pictures.At(i).order = -1;
            randomPicks = 0;
        }
        std::int64_t tries = 0;
        int r = 0;
        bool drawn = false;
        while (!drawn) {
            ++tries;
            r = rand.Next() % n;
            if (pictures.At(r).order < 0) {
                drawn = true;
            } else if (tries > RandomTriesPerPicture * n) {
                // Unlucky for too long: take the last undrawn picture, if any is left.
                for (int i = n - 1; i >= 0 && !drawn; --i) {
                    if (pictures.At(i).order < 0) {
                        r = i;
                        drawn = true;
                    }
                }
                if (!drawn) break;
            }
        }
        if (drawn) {
            pictures.At(r).order = r;
            ++randomPicks;
            return r;
        }
        // Every picture is marked although the cycle is not complete (the marks were overwritten
        // by a sort or a load): report it and start a new cycle.
        host.SetStatusText(QStringLiteral(" Error in random sorting function!!! "));
        randomPicks = n;
    }
}

int CSlideShow::PictureIndex() {
    if (settings.SortType == sort_type::None) return current;
    if (settings.SortType != sort_type::Random) return LookupPicture(current);
    const int count = pictures.Count();
    if (drawnIndex < 0 || drawnIndex >= count || drawnPosition != current || drawnCount != count) {
        drawnIndex = DrawRandomPicture();
        drawnPosition = current;
        drawnCount = count;
    }
    return drawnIndex;
}

}  // namespace vantrel
