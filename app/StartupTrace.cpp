#include "app/StartupTrace.h"

#include "reports/DerivedTablesBuilder.h"
#include "sampling/HourwiseMgr.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>
#include <QWindow>
#include <memory>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace hw {

namespace {

double MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class Trace : public QObject {
public:
    Trace(const QString& path, QObject* parent) : QObject(parent), mFile(path)
    {
        mFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        // The event loop's turns: a timer due every 10 ms that comes late tells how
        // long the loop was held.
        mTick.setInterval(10);
        mTick.setTimerType(Qt::PreciseTimer);
        connect(&mTick, &QTimer::timeout, this, [this] {
            const double now = MonotonicMs();
            if (now - mLastTick > 30)
                Line("wait", now - mLastTick - 10);
            mLastTick = now;
        });
        mLastTick = MonotonicMs();
        mTick.start();
    }
    // Also from the heartbeat's thread.
    void Line(const char* what, double value = 0)
    {
        const QByteArray line = QByteArray(what) + ' ' + QByteArray::number(MonotonicMs(), 'f', 1) + ' '
            + QByteArray::number(value, 'f', 1) + '\n';
        const std::lock_guard lock(mWrite);
        mFile.write(line);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The monitor window's native window, exposed on the screen for the first time.
        if (event->type() == QEvent::Expose && !mMapped && watched->isWindowType()) {
            auto* w = static_cast<QWindow*>(watched);
            if (w->isExposed() && w->title() == QLatin1String("Hourwright Monitor")) {
                mMapped = true;
                Line("mapped");
            }
        }
        return false;
    }

private:
    std::mutex mWrite;
    QFile mFile;
    QTimer mTick;
    double mLastTick = 0;
    bool mMapped = false;
};

} // namespace

void StartStartupTrace(QObject* owner, HourwiseMgr& mgr, DerivedTablesBuilder* builder)
{
    const QString path = qEnvironmentVariable("HW_STARTUP_TRACE");
    if (path.isEmpty())
        return;
    auto* trace = new Trace(path, owner);
    // When the process began, on the same clock: its start time in /proc counts
    // clock ticks since boot, which CLOCK_BOOTTIME also counts.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        timespec boot{};
        clock_gettime(CLOCK_BOOTTIME, &boot);
        const double sinceStart = double(boot.tv_sec) * 1e3 + double(boot.tv_nsec) / 1e6
            - fields.value(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
        trace->Line("start", MonotonicMs() - sinceStart);
    }
    trace->Line("open");
    // When the second is counted, on whichever thread counts it. The trace is the
    // application object's child, and that object ends the heartbeat first.
    mgr.SetSecondHook([trace] { trace->Line("heartbeat"); });
    QCoreApplication::instance()->installEventFilter(trace);
    if (builder && builder->IsRunning()) {
        trace->Line("build-start");
        QObject::connect(builder, &DerivedTablesBuilder::IndexFinished, trace, [trace] { trace->Line("index-done"); });
        QObject::connect(builder, &DerivedTablesBuilder::Finished, trace,
                         [trace](bool ready) { trace->Line("build-done", ready ? 1 : 0); });
    } else {
        trace->Line("build-done", 1);
    }
}

} // namespace hw
