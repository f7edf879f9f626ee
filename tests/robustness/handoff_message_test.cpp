// Hand-off messages that did not come from a second launch are ignored by the running window.
#include "platform/local_instance_channel.h"
#include "support/fixtures.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <thread>

namespace vantrel {
namespace {

const QByteArray Magic("VANTREL-HANDOFF 1\n");

TEST(HandOffMessage, OnlyEmptyOrAnAbsolutePathIsAHandOff) {
    const struct {
        QByteArray message;
        std::optional<QString> path;
    } cases[] = {
        {Magic, QString()},
        {Magic + "/home/u/Show één.vtl", QStringLiteral("/home/u/Show één.vtl")},
        {Magic + "show.vtl", std::nullopt},  // relative: not from a launcher
        {Magic + "hello, is this the viewer?", std::nullopt},
        {Magic + QByteArray("/tmp/a\0b.vtl", 12), std::nullopt},  // NUL inside
        {Magic + "/tmp/a.vtl\n/tmp/b.vtl", std::nullopt},         // line end inside
        {Magic + "/tmp/\xff\xfe.vtl", std::nullopt},              // not UTF-8
        {"/tmp/a.vtl", std::nullopt},                             // no magic line
        {QByteArray(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalInstanceChannel::DecodeHandOff(c.message), c.path) << c.message.toHex().constData();
}

TEST(HandOffMessage, ConnectionSendingJunkIsIgnored) {
    LocalInstanceChannel receiver(QStringLiteral("robustness-test.instance"));
    QStringList received;
    ASSERT_TRUE(receiver.Listen([&](const QString& path) { received << path; }));

    // Each raw message on its own connection, from a helper thread (the receiver runs here).
    const auto send = [&](const QByteArray& message) {
        std::thread sender([&] {
            QLocalSocket socket;
            socket.connectToServer(receiver.socketPath());
            if (!socket.waitForConnected(1000)) return;
            socket.write(message);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
        });
        // Long enough for the receiver to see the connection end.
        test::WaitUntil([] { return false; }, 200);
        sender.join();
        test::WaitUntil([] { return false; }, 50);
    };
    send(QByteArray("\x00\x01\x02 garbage", 12));
    send(Magic + "not a path");
    send(Magic + QByteArray(70000, 'x'));
    EXPECT_TRUE(received.isEmpty()) << received.join(u'|').toStdString();
    send(Magic + "/tmp/real.vtl");
    EXPECT_TRUE(test::WaitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/real.vtl")});
    receiver.Close();
}

}  // namespace
}  // namespace vantrel
