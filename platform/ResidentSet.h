#pragma once

// Keeping the process's resident set small between bursts of work.
//
// On a virtual machine that shadows page tables, waking a thread costs time in
// proportion to the pages the whole process has mapped, whether the wake-up touches
// them or not: measured here at about 8 us per MiB, so forty MiB of libraries that
// ran once at start-up cost more than the heartbeat itself. Code and read-only data
// that come straight from a shared object can be let go of at no risk (the next
// touch maps them again from the page cache), so the program lets them go once a
// burst of work (start-up, a refresh of the window, a segment's write) is over.

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace hw {

struct ResidentRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    qint64 residentKiB = 0;
};

// From the text of /proc/PID/smaps: the address ranges that may be dropped and
// mapped again from their files without changing a byte the process sees. Only
// mappings of shared objects or of the program's own file (exePath), not writable,
// with no private copy of any page (a relocated read-only section has some) and with
// something resident; neighbours are merged into one range.
std::vector<ResidentRange> DroppableRanges(QByteArrayView smaps, const QString& exePath);

struct TrimOutcome {
    qint64 droppedKiB = 0;
    int ranges = 0;
    bool ok = false;
};

// Pages this process has mapped now, in KiB (from /proc/self/statm); -1 if unknown.
qint64 ResidentKiB();

// Reads this process's smaps, releases free heap memory and drops the ranges above.
// Off with HOURWRIGHT_KEEP_RESIDENT=1 in the environment.
TrimOutcome TrimResidentSet();

} // namespace hw
