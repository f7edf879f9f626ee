#pragma once

#include <QString>

#include <functional>

namespace vantrel {

// How a second launch finds the running program and hands it a slide show path (or "" for "ask
// for a folder").
class InstanceChannel {
public:
    using HandOffHandler = std::function<void(const QString& path)>;
    virtual ~InstanceChannel() = default;

    // Second launch: a running instance answers.
    virtual bool IsRunning() = 0;
    // Second launch: delivers the hand-off to a running instance; false when none answers.
    virtual bool SendHandOff(const QString& path) = 0;
    // Running instance: starts answering hand-offs; each one calls the handler on the UI thread.
    virtual bool Listen(HandOffHandler handler) = 0;
    virtual void Close() = 0;
};

}  // namespace vantrel
