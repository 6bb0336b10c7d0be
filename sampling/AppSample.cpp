#include "sampling/AppSample.h"

#include "platform/Hot.h"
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
    mFirstCPU = -1;
}

HW_HOT void AppSample::UpdateForSecond(bool cameToFront, std::optional<double> knownShare)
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
        // the sample instant: a key tapped between two samples, a wheel turned. Not
        // where no device is ever known: that would put every second of input down
        // to "other" devices the user never touched.
        if (idle < 200 && !keyboard && !mouse && !other && mOwner->TellsInputDevices())
            ++Input[3];
    }
    // A first second in front has no earlier reading that counts: one from before
    // was taken while the application was in the background. It gets an estimate from
    // the process's history now, and its own share at the next heartbeat.
    if (cameToFront) {
        mFirstCPU = InputCPU.size();
        InputCPU.append(mOwner->Process.GetFirstCPUPercentage(quint32(PID)));
    } else {
        InputCPU.append(knownShare ? *knownShare : mOwner->Process.GetCPUPercentage(quint32(PID)));
    }
}

HW_HOT std::optional<double> AppSample::SettleFirstCPU()
{
    if (mFirstCPU < 0 || !mOwner)
        return std::nullopt;
    const double share = mOwner->Process.GetCPUPercentage(quint32(PID));
    if (mFirstCPU < InputCPU.size())
        InputCPU[mFirstCPU] = share;
    mFirstCPU = -1;
    return share;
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
