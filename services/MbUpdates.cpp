#include "services/MbUpdates.h"

#include "prefs/BPrefs.h"
#include "services/FormPost.h"
#include "services/VendorUrl.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace hw {

SocketTimeout::SocketTimeout(MbUpdates* owner, int lifeMs, std::function<bool()> isQuitting)
    : QTimer(owner)
    , Owner(owner)
    , LifeSpan(lifeMs)
    , mIsQuitting(std::move(isQuitting))
{
    connect(this, &QTimer::timeout, this, &SocketTimeout::Action);
}

void SocketTimeout::Action()
{
    if ((mIsQuitting && mIsQuitting()) || LifeSpan.hasExpired())
        Owner->Disconnect();
}

MbUpdates::MbUpdates(bool passive, const ServicesEnv& env)
    : QObject(QCoreApplication::instance())
    , mEnv(env)
{
    mNam = new QNetworkAccessManager(this);
    CheckForUpdates(passive);
}

MbUpdates::~MbUpdates()
{
    delete mReader;
}

void MbUpdates::CheckForUpdates(bool passive)
{
    bPassive = passive;
    tOut = new SocketTimeout(this, mEnv.updateTimeoutMs, mEnv.isQuitting);
    tOut->setInterval(mEnv.updateWatchMs);
    tOut->start();

    const VersionRecord& v = mEnv.version;
    const FormFields fields{{QStringLiteral("app"), QStringLiteral("HW")},
                            {QStringLiteral("platform"), QString::fromLatin1(kPlatformName)},
                            {QStringLiteral("major_vrs"), QString::number(v.MajorVersion)},
                            {QStringLiteral("minor_vrs"), QString::number(v.MinorVersion)},
                            {QStringLiteral("bugxt_vrs"), QString::number(v.BugVersion)},
                            {QStringLiteral("devlp_vrs"), QString::number(v.StageCode)},
                            {QStringLiteral("nonrs_vrs"), QString::number(v.NonReleaseVersion)}};
    const QByteArray userAgent = "Hourwright/" + mEnv.versionString.toUtf8();
    const qint32 scode = mEnv.prefs ? mEnv.prefs->Lookup("scode", 0).ToInt() : 0;
    const QByteArray referer = "/Hourwright/" + QByteArray::number(scode) + (passive ? "/Passive" : "/UserCheck");

    if (!Services::IsOnline(mEnv)) {
        if (!bPassive) {
            Alert alert;
            alert.icon = Alert::Icon::Caution;
            alert.message = QStringLiteral(
                "Unable to communicate with the Brackenholt server because you are not connected to the internet.");
            alert.explanation = QStringLiteral("Please connect to the internet and try again.");
            Ask(alert);
        }
        // Nothing was sent; the limit still runs out and then ends the check.
        return;
    }
    const std::optional<QUrl> base = VendorUrl::CheckedBase(mEnv.vendorUrl);
    if (!base) {
        QTimer::singleShot(0, this, [this] { ErrorReceived(QNetworkReply::ProtocolUnknownError); });
        return;
    }
    mReader = new BoundedReply(*mNam, VendorUrl::Page(*base, QStringLiteral("/products/appversion.php")), fields,
                               userAgent, referer, kMaxReplyBytes, this);
    connect(mReader, &BoundedReply::PageReceived, this, &MbUpdates::PageReceived);
    connect(mReader, &BoundedReply::Error, this, &MbUpdates::ErrorReceived);
}

int MbUpdates::Ask(const Alert& alert)
{
    // A modal alert runs its own event loop; the limit must not end this check, and
    // delete it, while the alert still waits for the user.
    if (tOut)
        tOut->stop();
    const int answer = Services::ShowAlert(mEnv, alert);
    if (tOut)
        tOut->start();
    return answer;
}

void MbUpdates::Disconnect()
{
    if (mReader) {
        mReader->Disconnect();
        return;
    }
    // A check that never sent anything has nothing to break off: it just ends.
    DisableTimeout();
    End();
}

void MbUpdates::PageReceived(int status, const QByteArray& body, bool overflowed)
{
    if (mEnded)
        return;
    // A server script that echoes its line ends the reply with a line break; blanks
    // and line ends around the reply are no part of it. Inside it they stay, and a
    // download path holding one is still refused.
    const QString text = QString::fromUtf8(body).trimmed();
    const bool error = status >= 300 || overflowed || text.size() > kMaxOfferLength;
    if ((!bPassive || !error) && !Quitting())
        UserFeedback(error, text);
    DisableTimeout();
    End();
}

void MbUpdates::ErrorReceived(int code)
{
    if (mEnded)
        return;
    // A quit breaks the request off: that is no error to tell anyone about.
    if (!bPassive && !Quitting())
        UserFeedback(true, QStringLiteral("Error Code: ") + QString::number(code));
    DisableTimeout();
    End();
}

void MbUpdates::UserFeedback(bool error, const QString& text)
{
    QStringList fields = text.split(QLatin1Char(';'));
    while (fields.size() < 3)
        fields.append(QString());
    Alert alert;
    if (error) {
        if (bPassive)
            return;
        alert.message = ErrorAlertText() + QLatin1Char('\n') + text;
        Ask(alert);
        return;
    }
    if (text.isEmpty()) {
        if (bPassive)
            return;
        alert.message = QStringLiteral("No updates for Hourwright at this time.");
        Ask(alert);
        return;
    }
    const int answer = Ask(OfferAlert(fields[0]));
    // The program quit while the offer was open: nothing opens after it.
    if (Quitting())
        return;
    const std::optional<QUrl> base = VendorUrl::CheckedBase(mEnv.vendorUrl);
    if (!base)
        return;
    if (answer == 0) {
        // Only a page on the vendor's own server is opened for a reply.
        if (const std::optional<QUrl> download = VendorUrl::Download(*base, fields[2])) {
            Services::OpenUrl(mEnv, *download);
        } else {
            Alert refused;
            refused.message = ErrorAlertText() + QLatin1Char('\n') + text;
            Ask(refused);
        }
    } else if (answer == 2) {
        Services::OpenUrl(mEnv, VendorUrl::Page(*base, QStringLiteral("/software.php")));
    }
}

Alert MbUpdates::OfferAlert(const QString& version)
{
    Alert alert;
    alert.icon = Alert::Icon::Caution;
    alert.message = QStringLiteral("Hourwright ") + version + QStringLiteral(" is now available.");
    alert.explanation = QStringLiteral("Would you like to download the new version?");
    alert.buttons = {QStringLiteral("Download"), QStringLiteral("Cancel"), QStringLiteral("More Info...")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

bool MbUpdates::Quitting() const
{
    return mEnv.isQuitting && mEnv.isQuitting();
}

void MbUpdates::DisableTimeout()
{
    if (tOut) {
        tOut->stop();
        tOut->deleteLater();
        tOut = nullptr;
    }
}

void MbUpdates::End()
{
    if (mEnded)
        return;
    mEnded = true;
    emit Finished();
    deleteLater();
}

} // namespace hw
