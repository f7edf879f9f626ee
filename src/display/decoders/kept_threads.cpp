/*
 * Hands each task to a parked thread or starts a detached one, with one mutex guarding both the
 * queue and the waiting count that decide which.
 */
#include "display/decoders/kept_threads.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace vantrel {

KeptThreads& KeptThreads::Instance() {
    static KeptThreads* const instance = new KeptThreads;  // never destroyed: its threads wait on it
    return *instance;
}

// With 8 cores and `most` 8 this gives 7; an unknown count of 0 becomes -1, then 1.
int KeptThreads::PerDecode(int most) { return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, most); }

bool KeptThreads::Run(std::function<void()> task) {
    std::unique_lock lock(mutex);
    // A notified thread still counts as waiting until it wakes, so queued tasks are set against
    // the count: 2 waiting and 2 queued means a new thread.
    if (waiting > static_cast<int>(tasks.size())) {
        tasks.push_back(std::move(task));
        wake.notify_one();
        return true;
    }
    try {
        std::thread([this, first = std::move(task)]() mutable { Work(std::move(first)); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void KeptThreads::Work(std::function<void()> task) {
    for (;;) {
        task();
        // Frees what the task captured before a wait that may be long.
        task = nullptr;
        std::unique_lock lock(mutex);
        ++waiting;
        wake.wait(lock, [this] { return !tasks.empty(); });
        --waiting;
        task = std::move(tasks.front());
        tasks.pop_front();
    }
}

}  // namespace vantrel
