#pragma once

#include "platform/memory_profile_store.h"
#include "platform/memory_status.h"
#include "platform/platform.h"
#include "platform/recording_desktop.h"
#include "platform/recording_idle_inhibitor.h"
#include "platform/scripted_prompts.h"
#include "platform/sound_player.h"

namespace vantrel::test {

// All test services in one place, and the Platform that refers to them.
struct TestPlatform {
    MemoryProfileStore profile;
    ScriptedPrompts prompts;
    LoopbackInstanceChannel instance;
    RecordingDesktop desktop;
    FixedMemoryStatus memory;
    RecordingSoundPlayer sound;
    RecordingIdleInhibitor idle;

    Platform platform{profile, prompts, instance, desktop, memory, sound, &idle};
};

}  // namespace vantrel::test
