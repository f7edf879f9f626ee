#pragma once

#include <QString>

#include <memory>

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

// SoundPlayer over QSoundEffect, which lives in the module vantrel-sound.so
// (sound_effect_player.cpp, platform/program_module.h): Qt Multimedia and the sound libraries are
// loaded at the first sound, not at every start. Without the module no sound plays (said once).
class EffectSoundPlayer final : public SoundPlayer {
public:
    EffectSoundPlayer();
    ~EffectSoundPlayer() override;
    void PlayResource(int id) override;
    void PlayFile(const QString& path) override;

private:
    // The module's player, made at the first sound; nullptr without the module.
    SoundPlayer* Player();
    std::unique_ptr<SoundPlayer> player;
    bool opened = false;
};

}  // namespace vantrel
