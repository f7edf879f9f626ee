/*
 * Runs pending Qt events from inside long work, at a limited rate: Pump asks Due, dispatches, then
 * stamps the time.
 */
#include "acquisition/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <utility>

namespace vantrel {

EventPump::EventPump(std::chrono::milliseconds interval, std::function<Clock::time_point()> now)
    : interval(interval), now(std::move(now)) {
    // The GUI thread's dispatcher announces each wait for events: the program was idle.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { Restart(); });
}

// The lambda captures this and the dispatcher can outlive the pump, so the connection must end
// here.
EventPump::~EventPump() { QObject::disconnect(idle); }

bool EventPump::Due() const { return !dispatched || now() - last >= interval; }

bool EventPump::Pump() {
    if (!Due()) return false;
    QCoreApplication::processEvents();
    // Set after the events have run, so a Restart made while they run has no effect.
    dispatched = true;
    last = now();
    return true;
}

}  // namespace vantrel
