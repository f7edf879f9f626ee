#pragma once

#include "platform/app_bar_shell.h"
#include "platform/desktop.h"
#include "platform/idle_inhibitor.h"
#include "platform/instance_channel.h"
#include "platform/memory_status.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"
#include "platform/sound_player.h"

namespace vantrel {

// The platform services, handed by reference to every object that needs one. main() fills it with
// the real services, tests with their own.
struct Platform {
    ProfileStore& profile;
    Prompts& prompts;
    InstanceChannel& instance;
    Desktop& desktop;
    MemoryStatus& memory;
    SoundPlayer& sound;
    // Where the toolbar docks.
    AppBarShell& appBars;
    // Keeps the screen from blanking while the show runs; none where no show runs.
    IdleInhibitor* idle = nullptr;
};

}  // namespace vantrel
