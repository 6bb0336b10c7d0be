#pragma once
// The state of the input devices at one instant, and the system-wide idle time; and,
// where the platform can tell, whether keys or pointer were worked since the last
// ask. A key is down for about a tenth of a second: one look per second misses most
// taps, so the sampled second also counts what happened between two looks. Only
// that something happened is kept, never which key.

#include <QtGlobal>
#include <bitset>

namespace hw {

struct PointerState {
    bool buttonDown = false;
    int x = 0; // global screen coordinates
    int y = 0;
};

struct PenState {
    double pressure = 0; // 0 when no pen touches a tablet, or when there is no tablet
    quint8 buttons = 0;  // bit n set while pen button n is pushed
};

// One bit per key code: set while that key is physically held. Modifier keys are keys
// here too; a lock that is merely switched on (Caps Lock, Num Lock) is not held.
using KeyMap = std::bitset<256>;

class InputProbe {
public:
    virtual ~InputProbe() = default;
    // Milliseconds since the last user input anywhere in the system.
    virtual qint64 IdleForMilliseconds() = 0;
    virtual KeyMap KeysDown() = 0;
    virtual PointerState Pointer() = 0;
    virtual PenState Pen() = 0;
    // Whether a key was pressed since the previous call; false where the platform
    // cannot tell (then only KeysDown counts).
    virtual bool KeyPressedSinceLastAsk() { return false; }
    // Whether the pointer moved or a pointer button was pressed since the previous
    // call (a tablet pen excluded); false where the platform cannot tell.
    virtual bool PointerActiveSinceLastAsk() { return false; }
    // Whether the answers above say which device was worked. A platform that tells
    // only the idle time (a Wayland session) answers false: a second with input then
    // counts as the user's, and as no device's.
    virtual bool TellsInputDevices() const { return true; }
};

} // namespace hw
