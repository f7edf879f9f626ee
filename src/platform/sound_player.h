#pragma once

#include <QString>

#include <memory>

class QSoundEffect;

namespace vantrel {

// Plays one sound at a time, asynchronously: a new sound cuts the one still playing; a sound that
// cannot be played is skipped silently (a missing sound device is told once on stderr).
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // One of the program's WAVE resources, by its id (182..187).
    virtual void PlayResource(int id) = 0;
    virtual void PlayFile(const QString& path) = 0;
};

// SoundPlayer over QSoundEffect.
class EffectSoundPlayer final : public SoundPlayer {
public:
    EffectSoundPlayer();
    ~EffectSoundPlayer() override;
    void PlayResource(int id) override;
    void PlayFile(const QString& path) override;

private:
    void Play(const QString& url);
    std::unique_ptr<QSoundEffect> effect;
    bool noDeviceReported = false;
};

}  // namespace vantrel
