#pragma once
// Posting a URL-encoded form to the vendor's server and reading its answer within a
// bound. The reader turns a finished request into one of two outcomes, as the forms
// handle them: a page (any HTTP status, with the body read so far) or a client error.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace hw {

using FormFields = QList<QPair<QString, QString>>;

// Every byte outside the unreserved set is percent-encoded, so that the '+' and '/'
// of Base64 text and its line breaks reach the server unchanged.
QByteArray FormBody(const FormFields& fields);

class BoundedReply : public QObject {
    Q_OBJECT
public:
    // Posts the form; the reply belongs to the access manager, this reader to parent.
    BoundedReply(QNetworkAccessManager& nam, const QUrl& url, const FormFields& fields, const QByteArray& userAgent,
                 const QByteArray& referer, qint64 maxBytes, QObject* parent);
    // Stops listening first, then breaks the request off: no outcome after this.
    ~BoundedReply() override;

    // Breaks the request off; a request still running ends as a client error.
    void Disconnect();

signals:
    // overflowed: the server sent more than maxBytes; body holds the first maxBytes.
    void PageReceived(int status, const QByteArray& body, bool overflowed);
    void Error(int code);

private:
    void ReadSome();
    void Finish();

    QPointer<QNetworkReply> mReply;
    QByteArray mBody;
    qint64 mMaxBytes;
    bool mOverflowed = false;
    bool mDone = false;
};

} // namespace hw
