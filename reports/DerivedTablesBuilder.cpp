#include "reports/DerivedTablesBuilder.h"

#include <algorithm>

namespace hw {

DerivedTablesBuilder::DerivedTablesBuilder(DerivedTables& tables, int stepMillis, QObject* parent)
    : QObject(parent), mTables(tables), mStepMillis(qMax(1, stepMillis))
{
    mTimer.setInterval(0);
    connect(&mTimer, &QTimer::timeout, this, &DerivedTablesBuilder::RunStep);
}

bool DerivedTablesBuilder::Start()
{
    if (!mTables.Prepare() || mTables.Ready()) {
        QTimer::singleShot(0, this, [this] { emit Finished(mTables.Ready()); });
        return false;
    }
    mTimer.start();
    return true;
}

void DerivedTablesBuilder::RunStep()
{
    QElapsedTimer t;
    t.start();
    const bool more = mTables.Step(mRowsPerStep);
    // Steer the batch towards the time budget: the rows a step takes vary with the
    // machine and the disk, the pause the user may notice does not.
    const qint64 ms = qMax<qint64>(1, t.elapsed());
    const qint64 wanted = std::min<qint64>(qint64(mRowsPerStep) * 2, qint64(mRowsPerStep) * mStepMillis / ms);
    mRowsPerStep = int(std::clamp<qint64>(wanted, 500, 200000));
    emit ProgressChanged(mTables.Progress());
    if (!more) {
        mTimer.stop();
        emit Finished(mTables.Ready());
    }
}

} // namespace hw
