#pragma once
// The probes in a GNOME Wayland session. GNOME's compositor tells ordinary programs
// neither the focused window nor its process; Hourwright's own shell extension
// (gnome-extension/) does, over the session bus: its signal is followed, and its
// method asked once when its name appears and now and then as a safety net. The
// idle time comes from mutter's IdleMonitor. Like on every Wayland desktop, which
// device was worked stays unknown (TellsInputDevices false).
//
// When the extension does not answer (missing, disabled, broken, out of date, or
// switched off by a locked screen) the probes see nothing, and Blindness says why in
// one line with what to do; nothing is recorded meanwhile.

#include "platform/DesktopEntries.h"
#include "platform/InputProbe.h"
#include "platform/ProcessProbe.h"
#include "platform/gnome/GnomeState.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>

namespace hw {

// Whether the desktop is GNOME: XDG_CURRENT_DESKTOP names it among its
// colon-separated names (GNOME Classic says "GNOME-Classic:GNOME").
bool IsGnomeDesktop(const QByteArray& currentDesktop);
bool IsGnomeDesktop();

class GnomeProbes final : public QObject, public ProcessProbe, public InputProbe {
    Q_OBJECT
public:
    // Connects to the session bus (or to the bus at busAddress) and asks once for
    // everything, so that the first heartbeat already knows. Null, with the reason in
    // *why, when there is no session bus.
    static std::unique_ptr<GnomeProbes> Open(QString* why = nullptr, const QString& busAddress = {},
                                             QString procRoot = QStringLiteral("/proc"));
    ~GnomeProbes() override;

    quint64 FrontProcess() override;
    QString ProcessName(quint64 psn) override;
    quint32 ProcessPID(quint64 psn) override;
    bool CanSee() const override { return mState.Sees(); }
    QString Blindness() const override { return mState.Problem(); }

    qint64 IdleForMilliseconds() override;
    KeyMap KeysDown() override { return {}; }
    PointerState Pointer() override { return {}; }
    PenState Pen() override { return {}; }
    bool TellsInputDevices() const override { return false; }

    const GnomeState& State() const { return mState; }
    // Asks the shell to enable the extension (and the user's extensions as a whole,
    // when GNOME switched them off); the state follows from the shell's answer.
    void EnableExtension();
    // Asks again for everything the state holds, without waiting for the answers:
    // the safety net, run every few seconds.
    void Refresh();
    // One call to the shell and its answer: the unit a heartbeat's cost is compared with.
    void BareRoundTrip();
    // Waits for the answer to the idle-time ask under way, as a heartbeat a second
    // later finds it (for the benchmark and the tests).
    void WaitForIdleAnswer();

    static constexpr int kRefreshMs = 5000;

signals:
    // Problem() or CanEnable() of the state changed.
    void StateChanged();

private slots:
    void OnFocusChanged(const QString& appId, const QString& wmClass, uint pid);
    void OnExtensionStateChanged(const QString& uuid, const QVariantMap& info);
    void OnScreenSaverActiveChanged(bool active);
    void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    GnomeProbes(QDBusConnection bus, QString procRoot);
    void AskAll(bool wait);
    void AskFocus(bool wait);
    void AskExtension(bool wait);
    void AskLocked(bool wait);
    void Changed(const QString& problemBefore, bool canEnableBefore);
    quint64 IdOf(const GnomeState::Focus& focus);
    void AskIdle();

    QDBusConnection mBus;
    QString mProcRoot;
    GnomeState mState;
    DesktopEntries mEntries;
    QTimer mRefresh;
    // The last idle time told, and when: a shell too busy to answer at once leaves the
    // idle time growing from there rather than reading as input just now.
    qint64 mLastIdleMs = 0;
    QElapsedTimer mSinceIdle;   // since the ask that mLastIdleMs answers
    QElapsedTimer mIdleAskedAt; // since the ask under way
    std::unique_ptr<QDBusPendingCall> mIdleCall;
    QHash<quint64, GnomeState::Focus> mFocusOf; // id -> the focus seen with it
    QHash<QString, quint32> mStandIns;          // name -> its id when no PID is known
    std::optional<GnomeState::Focus> mLastFocus;
    quint64 mLastId = 0;
};

} // namespace hw
