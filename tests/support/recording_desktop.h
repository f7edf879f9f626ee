#pragma once

#include "platform/desktop.h"
#include "platform/instance_channel.h"

#include <vector>

namespace vantrel {

// Desktop for tests: remembers whether the panels are hidden, what was opened and which wallpapers
// were set.
class RecordingDesktop final : public Desktop {
public:
    void HideTaskbar(QWidget&) override {
        taskbarHidden = true;
        ++hideCalls;
    }
    void ShowTaskbar(QWidget&) override {
        taskbarHidden = false;
        ++showCalls;
    }
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    bool SetWallpaper(const QString& bitmapPath) override {
        wallpapers.push_back(bitmapPath);
        return wallpaperResult;
    }

    bool taskbarHidden = false;
    int hideCalls = 0;
    int showCalls = 0;
    std::vector<QUrl> opened;
    std::vector<QString> wallpapers;  // every SetWallpaper path, in order
    bool wallpaperResult = true;
};

// InstanceChannel for in-process tests: keeps the handler so a test can deliver a hand-off.
class LoopbackInstanceChannel final : public InstanceChannel {
public:
    bool IsRunning() override { return static_cast<bool>(handler); }
    bool SendHandOff(const QString& path) override {
        sent.push_back(path);
        if (!handler) return false;
        handler(path);
        return true;
    }
    bool SendPaths(const QStringList& paths) override {
        sentPaths.push_back(paths);
        if (!pathsHandler) return false;
        pathsHandler(paths);
        return true;
    }
    bool Listen(HandOffHandler onHandOff, PathsHandler onPaths = {}) override {
        handler = std::move(onHandOff);
        pathsHandler = std::move(onPaths);
        return true;
    }
    void Close() override {
        handler = nullptr;
        pathsHandler = nullptr;
    }

    HandOffHandler handler;
    PathsHandler pathsHandler;
    std::vector<QString> sent;
    std::vector<QStringList> sentPaths;
};

}  // namespace vantrel
