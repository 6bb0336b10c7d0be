#include "platform/ResidentSet.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace hw {
namespace {

QByteArray Mapping(const char* header, int rssKiB, int anonymousKiB, bool withAnonymous = true)
{
    QByteArray text = QByteArray(header) + '\n';
    text += "Size:                132 kB\nKernelPageSize:        4 kB\n";
    text += "Rss:            " + QByteArray::number(rssKiB) + " kB\n";
    text += "Pss:                 12 kB\nPrivate_Dirty:         0 kB\n";
    if (withAnonymous)
        text += "Anonymous:      " + QByteArray::number(anonymousKiB) + " kB\n";
    text += "VmFlags: rd mr mw me sd \n";
    return text;
}

TEST(ResidentSet, OnlyUntouchedReadOnlyCodeOfSharedObjectsAndTheProgramIsDropped)
{
    const QString exe = QStringLiteral("/opt/hw/bin/hourwright");
    QByteArray smaps;
    // A library's text and the read-only data beside it: one range.
    smaps += Mapping("7f0000000000-7f0000010000 r-xp 00000000 08:01 11 /usr/lib/libfoo.so.1.2", 40, 0);
    smaps += Mapping("7f0000010000-7f0000014000 r--p 00010000 08:01 11 /usr/lib/libfoo.so.1.2", 8, 0);
    // Its relocated read-only section holds private copies: they would be lost.
    smaps += Mapping("7f0000014000-7f0000015000 r--p 00014000 08:01 11 /usr/lib/libfoo.so.1.2", 4, 4);
    // The fields of an entry whose first line cannot be read are its own, not its
    // neighbour's: they must not make the section above look clean.
    smaps += Mapping("not a mapping line", 4, 0);
    smaps += Mapping("7f0000015000-7f0000016000 rw-p 00015000 08:01 11 /usr/lib/libfoo.so.1.2", 4, 4);
    smaps += Mapping("7f0000020000-7f0000030000 r-xp 00000000 08:01 12 /usr/lib/libnothing.so", 0, 0);
    smaps += Mapping("7f0000030000-7f0000031000 r--p 00000000 08:01 13 /usr/share/fonts/a font.ttf", 4, 0);
    smaps += Mapping("7f0000040000-7f0000050000 r-xp 00000000 08:01 14 /opt/My Apps/libbar.so", 16, 0);
    smaps += Mapping("7f0000050000-7f0000051000 r--p 00000000 08:01 15 /usr/lib/libgone.so.3 (deleted)", 4, 0);
    smaps += Mapping("7f0000060000-7f0000061000 r--p 00000000 08:01 16 /usr/lib/libodd.so.4", 4, 0, false);
    smaps += Mapping("7f0000070000-7f0000071000 r-xs 00000000 08:01 17 /usr/lib/libshared.so", 4, 0);
    smaps += Mapping("5600000000-5600100000 r-xp 00000000 08:01 18 /opt/hw/bin/hourwright", 512, 0);
    smaps += Mapping("5600100000-5600101000 r--p 00100000 08:01 18 /opt/hw/bin/hourwright-helper", 4, 0);
    smaps += Mapping("5600200000-5600300000 rw-p 00000000 00:00 0                          [heap]", 800, 800);
    smaps += Mapping("7ffd00000000-7ffd00001000 r-xp 00000000 00:00 0                  [vdso]", 4, 0);
    smaps += Mapping("7f0000080000-7f0000081000 ---p 00000000 08:01 19 /usr/lib/libguard.so", 4, 0);
    smaps += "this line is not smaps at all\nRss: lots\n-\n";

    const std::vector<ResidentRange> ranges = DroppableRanges(smaps, exe);
    struct Want {
        std::uintptr_t start, end;
        qint64 kib;
    };
    const std::vector<Want> want{
        {0x5600000000, 0x5600100000, 512},
        {0x7f0000000000, 0x7f0000014000, 48},
        {0x7f0000040000, 0x7f0000050000, 16},
        {0x7f0000070000, 0x7f0000071000, 4},
    };
    ASSERT_EQ(ranges.size(), want.size());
    std::vector<ResidentRange> sorted = ranges;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(sorted[i].start, want[i].start) << i;
        EXPECT_EQ(sorted[i].end, want[i].end) << i;
        EXPECT_EQ(sorted[i].residentKiB, want[i].kib) << i;
    }
    EXPECT_TRUE(DroppableRanges(QByteArrayView(), exe).empty());
}

// Rss of the mapping that starts at `start`, from this process's smaps; -1 if absent.
qint64 RssAt(const void* start)
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray::number(quintptr(start), 16) + '-';
    bool inside = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            inside = true;
        else if (inside && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

TEST(ResidentSet, TrimDropsCleanPagesAndKeepsEveryByteTheProcessSees)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr size_t kSize = 4 << 20;
    QByteArray pattern(kSize, '\0');
    for (size_t i = 0; i < kSize; ++i)
        pattern[qsizetype(i)] = char(i * 131 % 251);
    const QString path = dir.filePath(QStringLiteral("libpattern.so.1"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(pattern), qint64(kSize));
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Clean, read-only: like a library's code.
    auto* clean = static_cast<const char*>(::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0));
    // Written once and then made read-only: like a relocated section.
    auto* copied = static_cast<char*>(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    ::close(fd);
    ASSERT_NE(clean, MAP_FAILED);
    ASSERT_NE(copied, MAP_FAILED);
    copied[4096] = 'X';
    ASSERT_EQ(::mprotect(copied, kSize, PROT_READ), 0);
    long sum = 0;
    for (size_t i = 0; i < kSize; i += 4096)
        sum += clean[i] + copied[i];
    EXPECT_NE(sum, 0);
    ASSERT_GT(RssAt(clean), 3000);

    const qint64 before = ResidentKiB();
    const TrimOutcome outcome = TrimResidentSet();
    EXPECT_TRUE(outcome.ok);
    EXPECT_GE(outcome.droppedKiB, 4000);
    EXPECT_EQ(RssAt(clean), 0);
    EXPECT_GT(RssAt(copied), 3000);
    EXPECT_LT(ResidentKiB(), before - 3000);

    // Everything reads as before, the private copy included.
    EXPECT_EQ(0, std::memcmp(clean, pattern.constData(), kSize));
    EXPECT_EQ(copied[4096], 'X');
    EXPECT_EQ(0, std::memcmp(copied, pattern.constData(), 4096));
    EXPECT_EQ(0, std::memcmp(copied + 4097, pattern.constData() + 4097, kSize - 4097));

    // Off: nothing is touched.
    qputenv("HOURWRIGHT_KEEP_RESIDENT", "1");
    const TrimOutcome off = TrimResidentSet();
    qunsetenv("HOURWRIGHT_KEEP_RESIDENT");
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(RssAt(clean), 4096);

    ::munmap(const_cast<char*>(clean), kSize);
    ::munmap(copied, kSize);
}

} // namespace
} // namespace hw
