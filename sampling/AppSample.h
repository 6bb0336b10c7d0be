#pragma once
// What one application did while in front during the current five-minute segment.

#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <optional>

namespace hw {

class HourwiseMgr;

class AppSample {
public:
    // The owner is the sampling module whose probes the sample reads and whose list
    // and store it leaves or writes to at a segment end.
    explicit AppSample(quint64 psn, HourwiseMgr* owner = nullptr) : PSN(psn), mOwner(owner) {}

    QString Name;
    qint32 PID = 0;
    quint64 PSN = 0;
    // 0 seconds in front, 1 mouse, 2 keyboard, 3 other device.
    std::array<qint32, 4> Input{0, 0, 0, 0};
    QVector<double> InputCPU;  // one processor share per second in front
    qint32 IdleSeconds = 0;    // seconds in front with the system idle for 60 s or more

    qint32 ActiveSeconds() const { return Input[0]; }
    qint32 ActiveMouse() const { return Input[1]; }
    qint32 ActiveKeyboard() const { return Input[2]; }
    qint32 ActiveOther() const { return Input[3]; }
    qint32 ActiveUser() const { return Input[0] - IdleSeconds; }
    double ActiveAvgCPU() const;

    // One sampled second in front. cameToFront: the application was not in front at
    // the previous heartbeat. knownShare: this second's processor share when the loop
    // has just read it (SettleFirstCPU), so the process is not read twice at once.
    void UpdateForSecond(bool cameToFront = false, std::optional<double> knownShare = std::nullopt);
    // At the heartbeat after the application came to the front: the processor share
    // over that first second replaces the estimate it was given. Returns the share
    // read, or nothing when no first second was waiting.
    std::optional<double> SettleFirstCPU();
    // The segment ends: write the row and start afresh, or leave the list when this
    // application was not in front at all.
    void UpdateForSegment();

    void ResetCounters();

private:
    HourwiseMgr* mOwner;
    // Index in InputCPU of a first second in front whose share is still an estimate.
    qsizetype mFirstCPU = -1;
};

} // namespace hw
