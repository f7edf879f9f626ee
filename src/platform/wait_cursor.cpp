#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vantrel {

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace vantrel
