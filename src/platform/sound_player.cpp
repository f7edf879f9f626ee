/*
 * Forwards each sound to a player made by a separately loaded module, which is opened on the first
 * request; without that player the request is dropped.
 */
#include "platform/sound_player.h"

#include "platform/program_module.h"

namespace vantrel {

EffectSoundPlayer::EffectSoundPlayer() = default;
EffectSoundPlayer::~EffectSoundPlayer() = default;

SoundPlayer* EffectSoundPlayer::Player() {
    if (!opened) {
        // Set before the attempt, so a failed load is not tried again at every later sound.
        opened = true;
        using Make = SoundPlayer* (*)();
        if (const auto make = reinterpret_cast<Make>(OpenProgramModule(
                QStringLiteral("vantrel-sound.so"), ProgramModuleFolders(), "vantrel_module_sound_player")))
            player.reset(make());
    }
    return player.get();
}

void EffectSoundPlayer::PlayResource(int id) {
    if (SoundPlayer* sound = Player()) sound->PlayResource(id);
}

void EffectSoundPlayer::PlayFile(const QString& path) {
    if (SoundPlayer* sound = Player()) sound->PlayFile(path);
}

}  // namespace vantrel
