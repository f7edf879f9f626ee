#include "platform/sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <cstdio>

namespace vantrel {

EffectSoundPlayer::EffectSoundPlayer() = default;
EffectSoundPlayer::~EffectSoundPlayer() = default;

void EffectSoundPlayer::Play(const QString& url) {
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

void EffectSoundPlayer::PlayResource(int id) { Play(QStringLiteral("qrc:/WAVE/%1").arg(id)); }

void EffectSoundPlayer::PlayFile(const QString& path) { Play(QUrl::fromLocalFile(path).toString()); }

}  // namespace vantrel
