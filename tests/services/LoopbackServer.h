#pragma once
// A small HTTP server on 127.0.0.1 that stands in for the vendor's web server: it
// records every request and answers from a script, or not at all.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

namespace hw::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // The URL-encoded form of the body, in order; '+' reads as a blank.
    QList<QPair<QByteArray, QByteArray>> Form() const;
    QByteArray Field(const QByteArray& name) const;
    bool HasField(const QByteArray& name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    bool silent = false; // keep the connection open and never answer
    bool drop = false;   // close the connection without an answer
};

class LoopbackServer : public QObject {
    Q_OBJECT
public:
    LoopbackServer();
    ~LoopbackServer() override;
    // http://127.0.0.1:<port>
    QString BaseUrl() const;
    // Answers every request with this, until changed.
    void Answer(HttpAnswer answer) { mAnswer = std::move(answer); }
    // Drops every open connection, answered or not.
    void DropAll();
    // Answers the requests held by a silent answer.
    void ReleaseHeld(const HttpAnswer& answer);

    // Connections that the client closed before it had an answer.
    int closedUnanswered = 0;

    QList<HttpRequest> requests;

signals:
    void RequestReceived();

private:
    void Read(QTcpSocket* socket);
    void Reply(QTcpSocket* socket, const HttpAnswer& answer);

    QTcpServer mServer;
    HttpAnswer mAnswer;
    QMap<QTcpSocket*, QByteArray> mPending;
    QList<QTcpSocket*> mHeld;
    QList<QTcpSocket*> mAnswered;
};

} // namespace hw::test
