#pragma once
// One running copy per user and store. The first copy holds a lock beside the store
// and listens on a local socket in the user's private runtime folder, whose path it
// writes into the lock file; a later launch for the same store finds the lock taken,
// reads where the running copy listens, tells it to show its window and ends.
// Because the rendezvous is found through the store's folder, launches that see
// different runtime folders (another session's environment, a runtime folder made
// only after the first launch looked) still meet.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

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
        Unguarded,  // the lock beside the store cannot be had: run, the store's own lock is the last guard
    };

    // dataFolder: the folder of the store this copy would open.
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to the copy that has it. Needs no application
    // object and no display, so a second launch costs a few milliseconds.
    Role Claim(int handOverTimeoutMs = 3000);

    // A request of the command line to the running copy: one line out, one line
    // back. NoneRunning: nobody holds the lock, and now this object does, so that no
    // copy starts while the caller works on the store itself.
    enum class Asked { Answered, NoneRunning, Unanswered };
    Asked Ask(const QByteArray& request, QByteArray* reply, int timeoutMs = 30000);
    // How the running copy answers a request line (without its new line); an empty
    // answer drops the connection. Without a handler only "show" is taken.
    void SetRequestHandler(std::function<QByteArray(const QByteArray&)> handler) { mHandler = std::move(handler); }

    // Starts answering later launches; false when the socket could not be made.
    bool Listen();
    // Stops answering: the socket file goes if it is still the one this copy made,
    // never a file someone else put there since. The lock is held until destruction.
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
    // Sends one message to the holder of the lock and reads one line back.
    bool Exchange(const QByteArray& message, QByteArray* reply, int timeoutMs);
    QString AnnouncedSocket() const;
    void Announce(const QByteArray& text);
    void Accept();
    void Serve(QLocalSocket* socket);

    QString mSocketPath;
    QString mLockPath;
    QString mProblem;
    int mLockFd = -1;
    int mListenFd = -1;
    dev_t mSocketDev = 0;
    ino_t mSocketIno = 0;
    QSocketNotifier* mNotifier = nullptr;
    std::function<QByteArray(const QByteArray&)> mHandler;
};

} // namespace hw
