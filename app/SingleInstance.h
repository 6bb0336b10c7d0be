#pragma once
// One running copy per user and store. The first copy holds a lock and listens on
// a local socket in the user's private runtime folder; a later launch for the same
// store finds the lock taken, tells the running copy to show its window and ends.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace hw {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The one message a later launch sends.
    static constexpr const char* kShowMessage = "show\n";

    enum class Role {
        Primary,    // this copy runs: it holds the lock (call Listen once the store is open)
        HandedOver, // another copy runs and was told to show its window: exit 0
        Unanswered, // another copy holds the lock but did not take the message
        Unguarded,  // no private folder for the lock: run, the store's own lock is the last guard
    };

    // dataFolder: the folder of the store this copy would open.
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to the copy that has it. Needs no application
    // object and no display, so a second launch costs a few milliseconds.
    Role Claim(int handOverTimeoutMs = 3000);

    // Starts answering later launches; false when the socket could not be made.
    bool Listen();
    // Stops answering (the socket file goes); the lock is held until destruction.
    void StopListening();

    QString SocketPath() const { return mSocketPath; }
    QString LockPath() const { return mLockPath; }
    QString Problem() const { return mProblem; }

    // $XDG_RUNTIME_DIR when it is a folder of ours that nobody else can enter, else
    // a 0700 folder of our own under the temporary folder; empty when neither is safe.
    static QString RuntimeFolder(QString* problem = nullptr);
    // A short name that differs per store: a hash of the canonical data folder.
    static QString StoreKey(const QString& dataFolder);

signals:
    void ShowRequested();

private:
    bool HandOver(int timeoutMs);
    void Accept();

    QString mSocketPath;
    QString mLockPath;
    QString mProblem;
    int mLockFd = -1;
    QLocalServer* mServer = nullptr;
};

} // namespace hw
