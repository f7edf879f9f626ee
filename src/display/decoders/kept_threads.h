#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vantrel {

// Threads kept for the decoders' bands and reductions: a decode hands its tasks to waiting threads
// and starts new ones only when none waits, so a show that steps picture after picture (or with
// pauses between) starts no thread per picture. A task always gets a thread of its own at once, as
// the tasks of one decode wait for one another. The threads are kept for the life of the process.
class KeptThreads {
public:
    static KeptThreads& Instance();

    // Runs `task` on a waiting thread or a new one; false when no thread could be started.
    bool Run(std::function<void()> task);

    // The threads one decode may take: the machine's cores but one (left for the window), at least
    // one and at most `most`.
    static int PerDecode(int most = 8);

private:
    KeptThreads() = default;
    void Work(std::function<void()> task);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    int waiting = 0;  // threads waiting for a task
};

}  // namespace vantrel
