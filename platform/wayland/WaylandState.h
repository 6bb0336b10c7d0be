#pragma once
// What the Wayland probes keep of the compositor's events, apart from the wire: the
// list of top-level windows with their application ids, PIDs and activation, and the
// idle clock. Plain state driven by calls, so that tests can play a compositor's
// events straight into it.

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace hw {

// The top-level windows a compositor has announced. Changes are pending until the
// window's changes are committed: the wlroots list sends a batch and then "done";
// the KDE list has no such mark, and its reader commits after every event.
class ToplevelList {
public:
    using Handle = quintptr;

    struct Front {
        Handle handle = 0;
        QString appId;
        quint32 pid = 0; // 0 when the compositor does not tell it
        bool pidSearched = false; // looked for elsewhere already (NoteFoundPid)
    };

    void Add(Handle h);
    void SetAppId(Handle h, const QString& appId);
    void SetActivated(Handle h, bool activated);
    void SetPid(Handle h, quint32 pid);
    void Commit(Handle h);
    void Remove(Handle h);
    // The PID found for a window outside the protocol (0: none found), kept for the
    // window's life so that the search is not repeated each time it comes to the front.
    void NoteFoundPid(Handle h, quint32 pid);

    // The window that became activated last among those still activated; nothing
    // when no window is activated (the desktop is in front). Compositors pass through
    // that state for real while the focus moves: KWin deactivates one X window and
    // activates the next only once Xwayland confirms the focus, a heartbeat or more
    // later on a busy machine. A second sampled then is the desktop's, as the
    // compositor says; the list is complete from the start (Open waits for it), so
    // "nothing" never stands for "not known yet".
    std::optional<Front> FrontWindow() const;
    int Size() const { return int(mWindows.size()); }

private:
    struct Window {
        QString appId;
        std::optional<QString> pendingAppId;
        bool activated = false;
        std::optional<bool> pendingActivated;
        quint32 pid = 0;
        std::optional<quint32> pendingPid;
        quint64 activatedAt = 0; // order of activation, 0 while not activated
        bool pidSearched = false;
    };
    QHash<Handle, Window> mWindows;
    quint64 mActivations = 0;
};

// The seat's idle time from a notification that fires after kTimeoutMs without
// input ("idled") and again at the next input ("resumed"). Between the two the user
// has been idle since kTimeoutMs before the idled event; otherwise input came within
// the last kTimeoutMs, which is all the sampling loop needs to know about it. A new
// notification counts from its creation, so a fresh clock reads as input just now.
class IdleClock {
public:
    static constexpr qint64 kTimeoutMs = 200;

    void Idled(qint64 nowMs) { mIdledAtMs = nowMs; }
    void Resumed() { mIdledAtMs.reset(); }
    qint64 IdleFor(qint64 nowMs) const
    {
        return mIdledAtMs ? qMax<qint64>(0, nowMs - *mIdledAtMs) + kTimeoutMs : 0;
    }

private:
    std::optional<qint64> mIdledAtMs;
};

} // namespace hw
