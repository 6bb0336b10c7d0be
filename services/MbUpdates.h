#pragma once
// The update check: one object per check asks the vendor's version service whether a
// newer release exists and tells the user. It lives until its answer or error has
// been handled, then deletes itself. SocketTimeout breaks off a request that runs too
// long or outlives the program's quit.

#include "services/ServicesEnv.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;

namespace hw {

class BoundedReply;

class MbUpdates;

class SocketTimeout : public QTimer {
    Q_OBJECT
public:
    SocketTimeout(MbUpdates* owner, int lifeMs, std::function<bool()> isQuitting);

private:
    void Action();

    MbUpdates* Owner;
    QDeadlineTimer LifeSpan;
    std::function<bool()> mIsQuitting;
};

class MbUpdates : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxOfferLength = 32;

    // Starts the check at once; the object belongs to the application and goes away
    // by itself once the check has ended.
    MbUpdates(bool passive, const ServicesEnv& env);
    ~MbUpdates() override;

    void CheckForUpdates(bool passive);
    void UserFeedback(bool error, const QString& text);
    void DisableTimeout();
    // Breaks the request off; a running request ends through its error event.
    void Disconnect();

    bool bPassive = false;
    QPointer<SocketTimeout> tOut;

    // The offer of a new version, with Download, Cancel and More Info... in that order.
    static Alert OfferAlert(const QString& version);
    static QString ErrorAlertText()
    {
        return QStringLiteral("An error occured while checking for updates.  Please try again later.");
    }

signals:
    // The check has ended; the object goes away next.
    void Finished();

private:
    void PageReceived(int status, const QByteArray& body, bool overflowed);
    void ErrorReceived(int code);
    void End();
    int Ask(const Alert& alert);
    bool Quitting() const;

    ServicesEnv mEnv;
    QNetworkAccessManager* mNam = nullptr;
    QPointer<BoundedReply> mReader;
    bool mEnded = false;
};

} // namespace hw
