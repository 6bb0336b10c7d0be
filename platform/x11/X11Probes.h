#pragma once
// The probes on an X11 display, over a connection of their own, in one of two ways.
//
// Listening (the default where the server has XInput 2.1): the probes learn of changes
// instead of asking for them. PropertyNotify of _NET_ACTIVE_WINDOW and
// _NET_SUPPORTING_WM_CHECK on the root window says the front window may have changed,
// PropertyNotify of WM_CLASS on the front window that its class did; the raw XInput 2
// events say which keys are held, that pointer or pen did something, and when the
// last input came (an idle clock of our own, started from the screen saver's figure
// and checked against it once when it passes a minute). A second in which nothing
// changed asks the server nothing: it reads what has arrived, without waiting.
//
// Polling (HOURWRIGHT_X11_PROBES=poll, a server without XInput 2.1, and for the front
// window always while no window manager names it): every heartbeat asks. The
// requests that do not depend on each other go out together before any reply is
// awaited: the front window, the idle time, the keyboard map, the pointer and the pen
// all arrive in the first round trip.
//
// Either way a window that comes to the front for the first time costs two round
// trips at most: the first for the front window, the second for its owner, its class
// and, when new, the window manager's check window.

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
    enum class Mode {
        Auto,    // listen where the server allows, unless HOURWRIGHT_X11_PROBES=poll
        Listen,  // listen where the server allows
        Poll,    // ask every second
    };
    static std::unique_ptr<X11Probes> Open(const QByteArray& display = {}, QString* why = nullptr,
                                           QString procRoot = QStringLiteral("/proc"), Mode mode = Mode::Auto);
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
    // Whether the probes learn of changes from events (else they ask every second).
    bool Listens() const;
    // How many times the probes have waited for the server since they opened (a
    // request whose answer was not there yet): the round trips of the heartbeats.
    int RoundTrips() const;
    // How many raw input events have been read since the probes opened: each key
    // press, release, button and motion once.
    int RawEventsRead() const { return mRawEvents; }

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
    // Asks the server for the raw events of the masters, of floating pens, and for
    // changes of the device list.
    void SelectRawEvents();
    void ReadEvents(bool queuedOnly);
    void Watch(quint32 window);
    quint32 RememberOwner(quint32 window, quint32 pid);
    void NoteInput(quint32 serverTime);
    // The server's millisecond time stamp, widened past its 49-day wrap, on the clock
    // of d->clock.
    qint64 LocalTimeOf(quint32 serverTime);
    // Listening: reads what has arrived, from the socket at most once per heartbeat.
    void ReadEventsOnce();
    void SeedListening();
    qint64 ListeningIdle();
    // The class of the front window asked in the same round as its owner.
    void TakeClass(quint32 window, unsigned int sequence);
    unsigned int AskClass(quint32 window);
    QString NameFromClass(const QByteArray& raw, bool cut);

    std::unique_ptr<Impl> d;
    QString mProcRoot;
    DesktopEntries mEntries;
    QList<quint16> mPens;
    int mRawEvents = 0;
    QList<quint16> mFloatingPens; // pens that feed no master: their raw events are asked for by id
    QHash<quint64, quint32> mWindowOf; // id -> the last window seen in front with it
    quint64 mRecordedId = 0; // the latest pair written into mWindowOf
    quint32 mRecordedWindow = 0;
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

    // Listening only. The front window of the last ask, good until an event says it
    // may have changed (or while no window manager names it: then asked every time).
    bool mFrontStale = true;
    quint32 mFront = 0;
    std::optional<quint32> mFrontPid;
    // The WM_CLASS of one window, asked with its owner, and whether it is still good:
    // while listening, until a PropertyNotify or another front window; while polling,
    // for the heartbeat it was asked in.
    quint32 mClassWindow = 0;
    QByteArray mClassRaw;
    bool mClassCut = false;
    bool mClassValid = false;
    // The keys held, the pointer and the pen as the events left them; a stale one is
    // asked for once, at the next look.
    KeyMap mHeld;
    bool mHeldStale = true;
    std::optional<PointerState> mPointerSeen;
    bool mPointerStale = true;
    std::optional<PenState> mPenSeen;
    bool mPenStale = true;
    // The last input on d->clock; whether the screen saver has confirmed the idle
    // minute since.
    qint64 mLastInputLocal = 0;
    bool mIdleConfirmed = false;
    // Server time to d->clock: the smallest (arrival - time stamp) seen, first from a
    // property change of our own when the probes open.
    std::optional<qint64> mServerOffset;
    qint64 mServerTime64 = 0;
    quint32 mServerTime32 = 0;
    bool mServerTimeSeen = false;
    quint32 mTimeWindow = 0;
    qint64 mLastSocketRead = -1000;
};

} // namespace hw
