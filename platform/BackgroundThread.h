#pragma once
// Work that nobody waits for (a snapshot for the other machines, the check of one
// that arrived) runs on threads that give way: on a loaded machine the heartbeat and
// the window come first.

namespace hw {

// Lowers the calling thread's processor and disk priority. Only this thread: the
// program's other threads keep theirs. Does nothing where the system refuses.
void MakeThisThreadBackground();

} // namespace hw
