#pragma once
// A desktop made of plain fields: the front process, its name and PID, the input
// state and the processor shares the next seconds will read. Records the order in
// which it was asked.

#include "platform/InputProbe.h"
#include "platform/ProcessProbe.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <thread>
#include <utility>

namespace hw::test {

class FakeDesktop final : public ProcessProbe, public InputProbe, public CpuProbe {
public:
    quint64 front = 0;
    QHash<quint64, QPair<QString, quint32>> processes; // id -> name, PID
    qint64 idleMs = 1000;
    KeyMap keys;
    PointerState pointer;
    PenState pen;
    // Worked since the last ask; cleared by the ask, as on a real desktop.
    bool keyPressed = false;
    bool pointerWorked = false;
    QList<double> shares; // taken one per reading, first or not; 0 once empty
    QStringList calls;
    bool visible = true; // false: the display went away
    QString blindness;   // why it cannot see, where the probe says (a locked screen)
    bool tellsDevices = true; // false: only the idle time is known (Wayland)
    std::thread::id askedFrom; // the thread of the latest front-process ask

    quint64 FrontProcess() override
    {
        calls << "front";
        askedFrom = std::this_thread::get_id();
        return front;
    }
    QString ProcessName(quint64 psn) override { calls << "name"; return processes.value(psn).first; }
    quint32 ProcessPID(quint64 psn) override { calls << "pid"; return processes.value(psn).second; }
    bool CanSee() const override { return visible; }
    QString Blindness() const override { return visible ? QString() : blindness; }
    qint64 IdleForMilliseconds() override { calls << "idle"; return idleMs; }
    KeyMap KeysDown() override { calls << "keys"; return keys; }
    PointerState Pointer() override { calls << "pointer"; return pointer; }
    PenState Pen() override { calls << "pen"; return pen; }
    bool KeyPressedSinceLastAsk() override { return std::exchange(keyPressed, false); }
    bool PointerActiveSinceLastAsk() override { return std::exchange(pointerWorked, false); }
    bool TellsInputDevices() const override { return tellsDevices; }
    double CpuShare(quint32 pid) override
    {
        calls << QStringLiteral("cpu %1").arg(pid);
        return shares.isEmpty() ? 0.0 : shares.takeFirst();
    }
    double FirstCpuShare(quint32 pid) override
    {
        calls << QStringLiteral("cpu-first %1").arg(pid);
        return shares.isEmpty() ? 0.0 : shares.takeFirst();
    }
};

} // namespace hw::test
