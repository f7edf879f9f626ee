#include "platform/sound_player.h"

#include <QSoundEffect>
#include <QUrl>

namespace vantrel {

EffectSoundPlayer::EffectSoundPlayer() = default;
EffectSoundPlayer::~EffectSoundPlayer() = default;

void EffectSoundPlayer::Play(const QString& url) {
    // A fresh effect per sound: replacing the old one stops it at once.
    effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl(url));
    effect->play();
}

void EffectSoundPlayer::PlayResource(int id) { Play(QStringLiteral("qrc:/WAVE/%1").arg(id)); }

void EffectSoundPlayer::PlayFile(const QString& path) { Play(QUrl::fromLocalFile(path).toString()); }

}  // namespace vantrel
