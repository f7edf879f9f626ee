/*
 * Plays nothing and keeps each request as text in `played`, in call order: resource 5 becomes
 * "resource:5", a file "file:" and its path.
 */
#pragma once

#include "platform/sound_player.h"

#include <QString>

#include <vector>

namespace vantrel {

// Records what would have played.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    void PlayResource(int id) override { played.push_back(QStringLiteral("resource:%1").arg(id)); }
    void PlayFile(const QString& path) override { played.push_back(QStringLiteral("file:") + path); }
    std::vector<QString> played;
};

}  // namespace vantrel
