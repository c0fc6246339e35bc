#pragma once

// A relay between the tool and the controller that passes the controller's
// answers up to a budget of bytes, then holds back the rest: a controller that
// stops answering in the middle of a search, at a point the test chooses.
// Runs on the test's thread, while the test waits in the event loop.

#include <QHostAddress>
#include <algorithm>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class AnswerCuttingRelay : public QObject {
public:
    // Listens on address (the controller's own, so that its host name and
    // service ticket stay right) at a free port; relays to the directory port there.
    explicit AnswerCuttingRelay(const QHostAddress& address) : address_(address)
    {
        listening_ = server_.listen(address, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection())
                Relay(client);
        });
    }

    bool listening() const { return listening_; }
    quint16 port() const { return server_.serverPort(); }
    // Bytes of the controller's answers passed since the last Restart.
    qint64 passed() const { return passed_; }
    // Counts from zero again; from now on answers pass up to budget bytes (all when negative).
    void Restart(qint64 budget)
    {
        passed_ = 0;
        budget_ = budget;
    }

private:
    void Relay(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(address_, 389);
        if (!upstream->waitForConnected(5000)) {
            client->deleteLater();
            return;
        }
        connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
            const QByteArray answer = upstream->readAll();
            const qint64 room = budget_ < 0 ? answer.size() : std::max<qint64>(0, budget_ - passed_);
            const qint64 passing = std::min<qint64>(room, answer.size());
            client->write(answer.left(passing));
            passed_ += passing;
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        if (client->bytesAvailable() > 0)
            upstream->write(client->readAll());
    }

    QTcpServer server_;
    QHostAddress address_;
    bool listening_ = false;
    qint64 passed_ = 0;
    qint64 budget_ = -1;
};
