#include "platform/Clock.h"

namespace hw {

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

} // namespace hw
