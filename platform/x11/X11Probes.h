#pragma once
// The probes on an X11 display, over a connection of their own. The requests of one
// heartbeat that do not depend on each other go out together before any reply is
// awaited: the front window, the idle time, the keyboard map, the pointer and the pen
// all arrive in the first round trip. A second one is needed only for a window, or a
// window manager, not seen before.

#include "platform/DesktopEntries.h"
#include "platform/InputProbe.h"
#include "platform/ProcessProbe.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace hw {

class X11Probes final : public ProcessProbe, public InputProbe {
public:
    // Opens the display (empty: $DISPLAY). Null, with the reason in *why, when there is
    // no X11 display to open.
    static std::unique_ptr<X11Probes> Open(const QByteArray& display = {}, QString* why = nullptr,
                                           QString procRoot = QStringLiteral("/proc"));
    ~X11Probes() override;
    X11Probes(const X11Probes&) = delete;
    X11Probes& operator=(const X11Probes&) = delete;

    quint64 FrontProcess() override;
    QString ProcessName(quint64 psn) override;
    quint32 ProcessPID(quint64 psn) override;
    bool CanSee() const override;

    qint64 IdleForMilliseconds() override;
    KeyMap KeysDown() override;
    PointerState Pointer() override;
    PenState Pen() override;
    bool KeyPressedSinceLastAsk() override;
    bool PointerActiveSinceLastAsk() override;

    // One request and its reply, nothing else: the unit the heartbeat's cost is
    // measured in.
    void BareRoundTrip();
    // How many pen devices (slave pointers with a pressure axis) were found.
    int PenDeviceCount() const { return int(mPens.size()); }
    // Whether the idle time comes from the server, or is measured here from the input
    // seen (a server without MIT-SCREEN-SAVER).
    bool ServerTellsIdleTime() const;
    // Whether key presses and pointer moves between two looks are heard (XInput 2).
    bool HearsInputBetweenLooks() const;

private:
    struct Impl;
    explicit X11Probes(std::unique_ptr<Impl> impl);
    // Sends every request of a heartbeat that needs no earlier answer and keeps the
    // input answers for the input calls of the same heartbeat.
    quint32 FrontWindowWithInput();
    struct InputCookies;
    struct OwnerCookies;
    OwnerCookies AskOwner(quint32 window);
    quint32 OwnerPid(const OwnerCookies& cookies, quint32 window);
    InputCookies SendInput();
    void CollectInput(const InputCookies& cookies);
    quint64 IdOfWindow(quint32 window);
    void ListPens();
    void ReadEvents(bool queuedOnly);
    void Watch(quint32 window);
    quint32 RememberOwner(quint32 window, quint32 pid);
    void NoteInput();

    std::unique_ptr<Impl> d;
    QString mProcRoot;
    DesktopEntries mEntries;
    QList<quint16> mPens;
    QHash<quint64, quint32> mWindowOf; // id -> the last window seen in front with it
    // The last front window's owner, so that /proc is read only when it changes.
    quint32 mLastWindow = 0;
    quint32 mLastPid = 0;
    quint64 mLastId = 0;

    quint32 mPressureAtom = 0;
    bool mWmWasAlive = false;
    quint32 mLiveCheck = 0;          // a window manager's check window seen alive, watched since
    QHash<quint32, quint32> mOwners; // watched window -> its owner's PID
    // The PID of the front window's owner when the first rounds already asked for it.
    std::optional<quint32> mPendingPid;

    // Answers of this heartbeat's first round, each handed out once.
    std::optional<qint64> mIdle;
    std::optional<KeyMap> mKeys;
    std::optional<PointerState> mPointer;
    std::optional<PenState> mPen;

    // Heard between two looks (raw XInput 2 events), until asked: only that, never
    // which key or button.
    bool mKeyPressed = false;
    bool mPointerWorked = false;
    // Without MIT-SCREEN-SAVER: the last moment input was seen, and what was seen at
    // the previous look, to tell a change.
    qint64 mLastInputMs = 0;
    std::optional<KeyMap> mSeenKeys;
    std::optional<PointerState> mSeenPointer;
    std::optional<PenState> mSeenPen;
};

} // namespace hw
