#include "services/FormPost.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace hw {

QByteArray FormBody(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

BoundedReply::BoundedReply(QNetworkAccessManager& nam, const QUrl& url, const FormFields& fields,
                           const QByteArray& userAgent, const QByteArray& referer, qint64 maxBytes, QObject* parent)
    : QObject(parent)
    , mMaxBytes(maxBytes)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Referer", referer);
    // The vendor's pages are where they are; a redirect elsewhere is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    mReply = nam.post(request, FormBody(fields));
    connect(mReply, &QNetworkReply::readyRead, this, &BoundedReply::ReadSome);
    connect(mReply, &QNetworkReply::finished, this, &BoundedReply::Finish);
}

BoundedReply::~BoundedReply()
{
    if (mReply) {
        mReply->disconnect(this);
        mReply->abort();
        mReply->deleteLater();
    }
}

void BoundedReply::Disconnect()
{
    if (mReply && !mDone)
        mReply->abort();
}

void BoundedReply::ReadSome()
{
    if (!mReply || mDone)
        return;
    const qint64 room = mMaxBytes - mBody.size();
    if (room > 0)
        mBody += mReply->read(room);
    if (mReply->bytesAvailable() > 0) {
        // More than any answer of the server's: keep what fits and stop reading, so a
        // server that streams without end cannot fill the memory.
        mOverflowed = true;
        Finish();
    }
}

void BoundedReply::Finish()
{
    if (!mReply || mDone)
        return;
    QNetworkReply* reply = mReply;
    if (!mOverflowed && reply->isOpen()) {
        const qint64 room = mMaxBytes - mBody.size();
        if (room > 0)
            mBody += reply->read(room);
        mOverflowed = reply->bytesAvailable() > 0;
    }
    mDone = true;
    reply->disconnect(this);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = reply->error();
    if (mOverflowed)
        reply->abort();
    reply->deleteLater();
    mReply = nullptr;
    // Whoever listens may delete this reader in its handler; nothing here runs after.
    if (status.isValid())
        emit PageReceived(status.toInt(), mBody, mOverflowed);
    else
        emit Error(error);
}

} // namespace hw
