#include "platform/wayland/WaylandState.h"

namespace hw {

void ToplevelList::Add(Handle h) { mWindows.insert(h, Window()); }

void ToplevelList::SetAppId(Handle h, const QString& appId)
{
    auto it = mWindows.find(h);
    if (it != mWindows.end())
        it->pendingAppId = appId;
}

void ToplevelList::SetActivated(Handle h, bool activated)
{
    auto it = mWindows.find(h);
    if (it != mWindows.end())
        it->pendingActivated = activated;
}

void ToplevelList::SetPid(Handle h, quint32 pid)
{
    auto it = mWindows.find(h);
    if (it != mWindows.end())
        it->pendingPid = pid;
}

void ToplevelList::Commit(Handle h)
{
    auto it = mWindows.find(h);
    if (it == mWindows.end())
        return;
    Window& w = *it;
    if (w.pendingAppId)
        w.appId = *std::exchange(w.pendingAppId, std::nullopt);
    if (w.pendingPid)
        w.pid = *std::exchange(w.pendingPid, std::nullopt);
    if (w.pendingActivated) {
        const bool now = *std::exchange(w.pendingActivated, std::nullopt);
        // Only a change counts as an activation: a batch that repeats the state (a
        // title change sends the whole state again) must not reorder the windows.
        if (now && !w.activated)
            w.activatedAt = ++mActivations;
        else if (!now)
            w.activatedAt = 0;
        w.activated = now;
    }
}

void ToplevelList::Remove(Handle h) { mWindows.remove(h); }

void ToplevelList::NoteFoundPid(Handle h, quint32 pid)
{
    auto it = mWindows.find(h);
    if (it == mWindows.end())
        return;
    it->pidSearched = true;
    if (!it->pid)
        it->pid = pid;
}

std::optional<ToplevelList::Front> ToplevelList::FrontWindow() const
{
    // A compositor with several seats can show several activated windows; the one
    // activated last is where the user went last. The list is a few dozen windows.
    const Window* best = nullptr;
    Handle bestHandle = 0;
    for (auto it = mWindows.cbegin(); it != mWindows.cend(); ++it) {
        if (it->activated && (!best || it->activatedAt > best->activatedAt)) {
            best = &*it;
            bestHandle = it.key();
        }
    }
    if (!best)
        return std::nullopt;
    return Front{bestHandle, best->appId, best->pid, best->pidSearched};
}

} // namespace hw
