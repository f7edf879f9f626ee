#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vantrel {

// Turns SIGTERM (a desktop session that ends) and SIGINT (Ctrl+C in a terminal) into a call on the
// UI thread, so the program can end the normal way: the shutdown order runs and settings are kept.
// One instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void(int)> onSignal;
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
};

}  // namespace vantrel
