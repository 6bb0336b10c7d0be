#include "sampling/AppSample.h"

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

} // namespace hw
