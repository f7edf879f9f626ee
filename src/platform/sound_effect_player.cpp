// The module of the sound player (vantrel-sound.so): Qt Multimedia and the sound libraries it pulls
// in (PulseAudio, libsndfile and its codecs) are loaded with it, at the first slide sound.
#include "platform/sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace vantrel {
namespace {

class SoundEffectPlayer final : public SoundPlayer {
public:
    void PlayResource(int id) override { Play(QStringLiteral("qrc:/WAVE/%1").arg(id)); }
    void PlayFile(const QString& path) override { Play(QUrl::fromLocalFile(path).toString()); }

private:
    void Play(const QString& url) {
        // Without a sound device the sound is skipped; the user hears of it once, not at every slide.
        if (QMediaDevices::audioOutputs().isEmpty()) {
            if (!noDeviceReported) {
                std::fputs("vantrel: no sound output device was found, so the slide sound is not played.\n", stderr);
                noDeviceReported = true;
            }
            return;
        }
        // A fresh effect per sound: replacing the old one stops it at once.
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(url));
        effect->play();
    }

    std::unique_ptr<QSoundEffect> effect;
    bool noDeviceReported = false;
};

}  // namespace
}  // namespace vantrel

extern "C" __attribute__((visibility("default"))) vantrel::SoundPlayer* vantrel_module_sound_player() {
    return new vantrel::SoundEffectPlayer;
}
