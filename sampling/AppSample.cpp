#include "sampling/AppSample.h"

#include "sampling/HourwiseMgr.h"

namespace hw {

double AppSample::ActiveAvgCPU() const
{
    if (InputCPU.isEmpty())
        return 0.0;
    // Zero shares still count in the divisor: the mean is over every second in front.
    double sum = 0.0;
    for (double v : InputCPU)
        if (v > 0)
            sum += v;
    return sum / InputCPU.size();
}

void AppSample::ResetCounters()
{
    Input = {0, 0, 0, 0};
    IdleSeconds = 0;
    InputCPU.clear();
}

void AppSample::UpdateForSecond()
{
    Q_ASSERT(mOwner);
    if (!mOwner)
        return;
    const qint64 idle = mOwner->IdleForMilliseconds();
    ++Input[0];
    if (idle >= 60000) {
        ++IdleSeconds;
    } else {
        const bool keyboard = mOwner->IsKeyboardActive();
        const bool mouse = mOwner->IsMouseActive();
        const bool other = mOwner->IsOtherInputActive();
        if (mouse)
            ++Input[1];
        if (keyboard)
            ++Input[2];
        if (other)
            ++Input[3];
        // Input came in the last fifth of a second but nothing was held or moved at
        // the sample instant: a key tapped between two samples, a wheel turned.
        if (idle < 200 && !keyboard && !mouse && !other)
            ++Input[3];
    }
    InputCPU.append(mOwner->Process.GetCPUPercentage(quint32(PID)));
}

void AppSample::UpdateForSegment()
{
    Q_ASSERT(mOwner);
    if (!mOwner)
        return;
    if (ActiveSeconds() < 1) {
        mOwner->DeleteApplicationSample(PSN);
        return;
    }
    mOwner->RecordApplicationSample(*this);
    ResetCounters();
}

} // namespace hw
