#pragma once
// The probes in a Wayland session, over a compositor connection of their own
// (independent of the one the toolkit draws on). The front window comes from the
// wlroots foreign-toplevel list or from KDE's plasma window management, the idle
// time from ext_idle_notifier_v1 or KDE's org_kde_kwin_idle, whichever the
// compositor offers. Events are read without waiting whenever a probe is asked, so
// a heartbeat never blocks on the compositor.
//
// What Wayland tells no ordinary client: which keys are held, where the pointer is,
// which buttons or pen are pressed. Those answers stay empty and the probes say so
// (TellsInputDevices false); only the seat's idle time is known.

#include "platform/DesktopEntries.h"
#include "platform/InputProbe.h"
#include "platform/ProcessProbe.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace hw {

// Whether the desktop session is a Wayland one: XDG_SESSION_TYPE says so, or, where
// it says nothing, a compositor is named in WAYLAND_DISPLAY. A session that says it
// is X11 stays X11 even with a nested compositor's name in the environment.
bool IsWaylandSession(const QByteArray& sessionType, const QByteArray& waylandDisplay);
bool IsWaylandSession();

class WaylandProbes final : public ProcessProbe, public InputProbe {
public:
    // The PID of a client of the compositor, found from outside the protocol (the
    // wlroots list tells none); 0 when it cannot be told for sure.
    using PidFinder = std::function<quint32(const QString& appId)>;

    // Connects to the compositor (empty: $WAYLAND_DISPLAY). Null, with the reason in
    // *why naming what is missing, when there is no compositor or it publishes no
    // front window or no idle time to ordinary clients.
    static std::unique_ptr<WaylandProbes> Open(const QByteArray& display = {}, QString* why = nullptr,
                                               QString procRoot = QStringLiteral("/proc"));
    ~WaylandProbes() override;
    WaylandProbes(const WaylandProbes&) = delete;
    WaylandProbes& operator=(const WaylandProbes&) = delete;

    quint64 FrontProcess() override;
    QString ProcessName(quint64 psn) override;
    quint32 ProcessPID(quint64 psn) override;
    bool CanSee() const override;

    qint64 IdleForMilliseconds() override;
    KeyMap KeysDown() override { return {}; }
    PointerState Pointer() override { return {}; }
    PenState Pen() override { return {}; }
    bool TellsInputDevices() const override { return false; }

    // Which interfaces were picked, for the diagnostics and the tests.
    QString WindowSource() const;
    QString IdleSource() const;
    // Reads and handles what the compositor has sent, without waiting for more.
    void ReadEvents();
    // One request and its answer: the unit a heartbeat's cost is compared with.
    void BareRoundTrip();
    // Replaces how a PID is found where the compositor does not tell it.
    void SetPidFinder(PidFinder finder) { mFindPid = std::move(finder); }

private:
    struct Impl;
    explicit WaylandProbes(std::unique_ptr<Impl> impl);
    quint64 IdOf(const QString& appId, quint32 pid);

    std::unique_ptr<Impl> d;
    QString mProcRoot;
    DesktopEntries mEntries;
    PidFinder mFindPid;
    QHash<quint64, QString> mAppIdOf;     // id -> the application id seen with it
    QHash<QString, quint32> mStandIns;    // application id -> its id when no PID is known
    // The last front window and what it came to, so that /proc is read only on change.
    quintptr mLastHandle = 0;
    quint32 mLastPid = 0;
    QString mLastAppId;
    quint64 mLastId = 0;
    bool mSaidNoFront = false;
};

} // namespace hw
