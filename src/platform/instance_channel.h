#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// How a second launch finds the running program and hands it a slide show path (or "" for "ask
// for a folder"), or the pictures and folders of its command line.
class InstanceChannel {
public:
    using HandOffHandler = std::function<void(const QString& path)>;
    using PathsHandler = std::function<void(const QStringList& paths)>;
    virtual ~InstanceChannel() = default;

    // Second launch: a running instance answers.
    virtual bool IsRunning() = 0;
    // Second launch: delivers the hand-off to a running instance; false when none answers.
    virtual bool SendHandOff(const QString& path) = 0;
    // Second launch: delivers absolute paths of pictures and folders; false when none answers.
    virtual bool SendPaths(const QStringList& paths) = 0;
    // Running instance: starts answering hand-offs; each one calls its handler on the UI thread
    // (pictures and folders are ignored without a `paths` handler).
    virtual bool Listen(HandOffHandler handler, PathsHandler paths = {}) = 0;
    virtual void Close() = 0;
};

}  // namespace vantrel
