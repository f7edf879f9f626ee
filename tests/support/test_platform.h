#pragma once

#include "platform/platform.h"
#include "platform/screen_app_bar_shell.h"
#include "support/fixed_memory_status.h"
#include "support/memory_profile_store.h"
#include "support/recording_desktop.h"
#include "support/recording_idle_inhibitor.h"
#include "support/recording_sound_player.h"
#include "support/scripted_prompts.h"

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
    ScreenAppBarShell appBars;

    Platform platform{profile, prompts, instance, desktop, memory, sound, appBars, &idle};
};

}  // namespace vantrel::test
