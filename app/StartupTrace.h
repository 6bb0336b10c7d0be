#pragma once
// For the start-up benchmark: with HW_STARTUP_TRACE set to a file, the program
// appends one line per event, each with the monotonic clock in milliseconds (the
// clock every process on the machine shares): when the monitor window is first
// exposed, every heartbeat, every wait of the event loop over 20 ms, and when the
// stamp index and the summary tables are complete. Nothing is written without it.

class QObject;

namespace hw {

class DerivedTablesBuilder;
class HourwiseMgr;

// Starts tracing when the variable is set; the objects are watched, not owned.
void StartStartupTrace(QObject* owner, HourwiseMgr& mgr, DerivedTablesBuilder* builder);

} // namespace hw
