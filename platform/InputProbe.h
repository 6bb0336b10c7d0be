#pragma once
// The state of the input devices at one instant, and the system-wide idle time.
// Every answer describes "now"; nothing here watches events between two calls.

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
};

} // namespace hw
