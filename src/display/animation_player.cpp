#include "display/animation_player.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vantrel {

CAnimationPlayer::CAnimationPlayer(std::function<void()> frameDue) : frameDue(std::move(frameDue)) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &CAnimationPlayer::Advance);
}

int CAnimationPlayer::DelayOf(int readerDelay) {
    if (readerDelay <= 0) return DefaultDelayMs;
    return readerDelay < ShortestDelayMs ? DefaultDelayMs : readerDelay;
}

bool CAnimationPlayer::Start(int entry, const QString& path, bool keep) {
    Stop();
    // Only the kinds that animate are looked at, and only as a regular file (a FIFO would block
    // the reader).
    const QFileInfo info(path);
    static const QStringList Animating{QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("png"),
                                       QStringLiteral("apng")};
    if (!Animating.contains(info.suffix().toLower()) || !info.isFile()) return false;
    QFile file(path);
    // Only a regular file of a bounded size is read.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > MaxFileBytes) return false;
    // Most pictures are still ones: their header says so, and nothing more is read. Qt's PNG reader
    // does not animate; a PNG with an animation chunk is played by ApngFrames.
    const bool animatedPng = ApngFrames::LooksAnimated(file);
    if (!animatedPng) {
        QImageReader probe(path);
        if (!probe.supportsAnimation() || probe.imageCount() == 1) return false;
    }
    if (!file.seek(0)) return false;
    bytes = file.read(MaxFileBytes);
    if (animatedPng) {
        apng = std::make_unique<ApngFrames>();
        // A broken one shows its first frame, from the picture itself, and does not play.
        if (!apng->Open(bytes) || !ReadNext()) {
            Stop();
            return false;
        }
        bytes.clear();  // the frames' data is held by `apng`
    } else {
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly)) return false;
        reader = std::make_unique<QImageReader>(&buffer);
        if (!reader->supportsAnimation() || reader->imageCount() == 1 || !ReadNext()) {
            Stop();
            return false;
        }
    }
    index = entry;
    keepFrames = keep;
    frameNumber = 0;
    if (keepFrames) {
        kept.push_back({frame, delayMs});
        keptBytes = frame.sizeInBytes();
    }
    Schedule();
    return true;
}

void CAnimationPlayer::Stop() {
    timer.stop();
    index = -1;
    reader.reset();
    apng.reset();
    buffer.close();
    buffer.setData(QByteArray());
    bytes.clear();
    kept.clear();
    keptBytes = 0;
    allKept = false;
    frame = QImage();
    frameNumber = 0;
    delayMs = DefaultDelayMs;
    loops = 0;
    playedMs = 0;
}

bool CAnimationPlayer::ReadNext() {
    if (apng) {
        int ms = 0;
        if (!apng->ReadNext(frame, ms)) return false;
        delayMs = DelayOf(ms);
        return true;
    }
    QImage next;
    if (reader->canRead()) next = reader->read();
    if (next.isNull()) return false;
    frame = std::move(next);
    delayMs = DelayOf(reader->nextImageDelay());
    return true;
}

void CAnimationPlayer::Advance() {
    if (!Playing()) return;
    playedMs += delayMs;
    const int next = frameNumber + 1;
    if (allKept) {
        frameNumber = next < static_cast<int>(kept.size()) ? next : 0;
        if (frameNumber == 0) ++loops;
        frame = kept[static_cast<std::size_t>(frameNumber)].image;
        delayMs = kept[static_cast<std::size_t>(frameNumber)].delayMs;
    } else if (ReadNext()) {
        frameNumber = next;
        if (keepFrames) {
            keptBytes += frame.sizeInBytes();
            // Past the bound the frames are decoded as they come, as without memory loading.
            if (keptBytes <= MaxKeptBytes) {
                kept.push_back({frame, delayMs});
            } else {
                keepFrames = false;
                kept.clear();
            }
        }
    } else {
        // The last frame was shown: the loop starts again from the first.
        ++loops;
        frameNumber = 0;
        if (keepFrames && !kept.empty()) {
            allKept = true;
            frame = kept.front().image;
            delayMs = kept.front().delayMs;
        } else {
            if (apng) {
                apng->Rewind();
            } else {
                buffer.seek(0);
                reader = std::make_unique<QImageReader>(&buffer);
            }
            if (!ReadNext()) {
                Stop();
                return;
            }
        }
    }
    Schedule();
    if (frameDue) frameDue();
}

void CAnimationPlayer::Schedule() {
    if (timed) timer.start(delayMs);
}

bool CAnimationPlayer::HoldsTheShow() const { return Playing() && loops == 0 && playedMs < LongAnimationMs; }

int CAnimationPlayer::FramesHeld() const {
    if (!Playing()) return 0;
    return kept.empty() ? 1 : static_cast<int>(kept.size());
}

}  // namespace vantrel
