#include "platform/ResidentSet.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace hw {

namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool candidate = false; // by its header: read-only, from a shared object or the program
    qint64 rssKiB = 0;
    qint64 anonymousKiB = -1; // unknown until its line is read: unknown never drops
};

bool IsSharedObject(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArrayView name = slash >= 0 ? path.sliced(slash + 1) : path;
    return name.endsWith(".so") || name.contains(".so.");
}

// "Rss:   168 kB" -> 168; -1 when the figure is not there.
qint64 KiBOf(QByteArrayView rest)
{
    rest = rest.trimmed();
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
        value = value * 10 + (rest[i] - '0');
    return i > 0 ? value : -1;
}

bool ParseHeader(QByteArrayView line, const QByteArray& exe, Mapping* m)
{
    // start-end perms offset dev inode [path]; the path may hold spaces.
    const qsizetype dash = line.indexOf('-');
    const qsizetype sp1 = line.indexOf(' ');
    if (dash <= 0 || sp1 <= dash)
        return false;
    bool okStart = false, okEnd = false;
    m->start = std::uintptr_t(line.first(dash).toULongLong(&okStart, 16));
    m->end = std::uintptr_t(line.sliced(dash + 1, sp1 - dash - 1).toULongLong(&okEnd, 16));
    if (!okStart || !okEnd || m->end <= m->start)
        return false;
    const QByteArrayView perms = line.sliced(sp1 + 1).first(qMin<qsizetype>(4, line.size() - sp1 - 1));
    // Skip offset, device and inode to reach the path.
    qsizetype pos = sp1 + 1;
    for (int field = 0; field < 4 && pos >= 0; ++field) {
        pos = line.indexOf(' ', pos);
        if (pos >= 0)
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
    }
    const QByteArrayView path = pos >= 0 && pos < line.size() ? line.sliced(pos).trimmed() : QByteArrayView();
    m->candidate = perms.size() == 4 && perms[0] == 'r' && perms[1] != 'w' && path.startsWith('/')
        && !path.endsWith(" (deleted)") && (IsSharedObject(path) || (!exe.isEmpty() && path == exe));
    return true;
}

} // namespace

std::vector<ResidentRange> DroppableRanges(QByteArrayView smaps, const QString& exePath)
{
    const QByteArray exe = exePath.toLocal8Bit();
    std::vector<Mapping> mappings;
    qsizetype pos = 0;
    while (pos < smaps.size()) {
        qsizetype eol = smaps.indexOf('\n', pos);
        if (eol < 0)
            eol = smaps.size();
        const QByteArrayView line = smaps.sliced(pos, eol - pos);
        pos = eol + 1;
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        const qsizetype space = line.indexOf(' ');
        // A field line is "Name:" up to its first space; a header has none there.
        if (colon > 0 && (space < 0 || colon < space)) {
            if (mappings.empty())
                continue;
            const QByteArrayView name = line.first(colon);
            if (name == "Rss")
                mappings.back().rssKiB = KiBOf(line.sliced(colon + 1));
            else if (name == "Anonymous")
                mappings.back().anonymousKiB = KiBOf(line.sliced(colon + 1));
            continue;
        }
        // An entry whose first line cannot be read is kept, never to be dropped, so
        // that its fields do not land on the entry before it.
        Mapping m;
        if (!ParseHeader(line, exe, &m))
            m = Mapping();
        mappings.push_back(m);
    }

    std::vector<ResidentRange> ranges;
    for (const Mapping& m : mappings) {
        if (!m.candidate || m.anonymousKiB != 0 || m.rssKiB <= 0)
            continue;
        if (!ranges.empty() && ranges.back().end == m.start) {
            ranges.back().end = m.end;
            ranges.back().residentKiB += m.rssKiB;
        } else {
            ranges.push_back({m.start, m.end, m.rssKiB});
        }
    }
    return ranges;
}

qint64 ResidentKiB()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // "size resident shared text lib data dt", in pages.
    long long size = 0, resident = 0;
    if (std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return -1;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TrimOutcome TrimResidentSet()
{
    TrimOutcome outcome;
    if (qEnvironmentVariableIntValue("HOURWRIGHT_KEEP_RESIDENT") == 1)
        return outcome;
    // Free heap pages go back first: they are the one kind of anonymous memory that
    // can be let go of without knowing what it holds.
    malloc_trim(0);

    const int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return outcome;
    QByteArray text;
    text.reserve(256 * 1024);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);

    char exe[4096];
    const ssize_t exeLength = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const QString exePath = exeLength > 0 ? QString::fromLocal8Bit(exe, exeLength) : QString();

    for (const ResidentRange& r : DroppableRanges(text, exePath)) {
        if (::madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0) {
            outcome.droppedKiB += r.residentKiB;
            ++outcome.ranges;
        }
    }
    outcome.ok = true;
    return outcome;
}

} // namespace hw
