#include "LoopbackServer.h"

#include <QTcpSocket>

namespace hw::test {

QList<QPair<QByteArray, QByteArray>> HttpRequest::Form() const
{
    QList<QPair<QByteArray, QByteArray>> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray part) { return QByteArray::fromPercentEncoding(part.replace('+', ' ')); };
        fields.append({decode(pair.left(eq)), eq < 0 ? QByteArray() : decode(pair.mid(eq + 1))});
    }
    return fields;
}

QByteArray HttpRequest::Field(const QByteArray& name) const
{
    for (const auto& [key, value] : Form())
        if (key == name)
            return value;
    return {};
}

bool HttpRequest::HasField(const QByteArray& name) const
{
    for (const auto& field : Form())
        if (field.first == name)
            return true;
    return false;
}

LoopbackServer::LoopbackServer()
{
    mServer.listen(QHostAddress::LocalHost);
    connect(&mServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = mServer.nextPendingConnection()) {
            socket->setParent(this);
            mPending.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (!mAnswered.contains(socket))
                    ++closedUnanswered;
                mAnswered.removeAll(socket);
                mHeld.removeAll(socket);
                mPending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

LoopbackServer::~LoopbackServer()
{
    DropAll();
}

QString LoopbackServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort());
}

void LoopbackServer::DropAll()
{
    for (QTcpSocket* socket : mPending.keys()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    mPending.clear();
    mHeld.clear();
    mAnswered.clear();
}

void LoopbackServer::ReleaseHeld(const HttpAnswer& answer)
{
    for (QTcpSocket* socket : std::exchange(mHeld, {}))
        Reply(socket, answer);
}

void LoopbackServer::Reply(QTcpSocket* socket, const HttpAnswer& answer)
{
    mAnswered.append(socket);
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(answer.body.size())
             + "\r\nConnection: close\r\n\r\n" + answer.body;
    socket->write(reply);
    socket->disconnectFromHost();
}

void LoopbackServer::Read(QTcpSocket* socket)
{
    QByteArray& data = mPending[socket];
    data += socket->readAll();
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    HttpRequest request;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (data.size() < headerEnd + 4 + length)
        return;
    request.body = data.mid(headerEnd + 4, length);
    data.clear();
    requests.append(request);
    const HttpAnswer answer = mAnswer;
    emit RequestReceived();
    if (answer.drop) {
        mPending.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    } else if (answer.silent)
        mHeld.append(socket);
    else
        Reply(socket, answer);
}

} // namespace hw::test
