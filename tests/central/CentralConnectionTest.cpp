// A connection where no PostgreSQL answers, on every platform (the wait on
// libpq's socket is the platform's own): a port nobody listens on is told by
// its refusal, not by the link's time limit running out, and a listener that
// never speaks runs into that limit instead of holding the link.

#include "central/CentralConnection.h"
#include "central/CentralError.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What connecting to the loopback port says; empty when it connected.
std::optional<ECentral> ConnectionFailure(quint16 Port)
{
    try {
        TCentralConnection connection(
            QStringLiteral("host=127.0.0.1 port=%1 user=x password=y dbname=z connect_timeout=2 sslmode=disable")
                .arg(Port));
    } catch (const ECentral &e) {
        return e;
    }
    return std::nullopt;
}

TEST(CentralConnection, NobodyListeningIsARefusalAndASilentListenerRunsOutOfTime)
{
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    // Never accepted: the system completes the connection, nobody answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    const struct {
        const char *What;
        quint16 Port;
        bool ByTimeLimit;
    } cases[] = {
        {"nobody listens", deadPort, false},
        {"a listener that never answers", silent.serverPort(), true},
    };
    for (const auto &c : cases) {
        const std::optional<ECentral> failure = ConnectionFailure(c.Port);
        ASSERT_TRUE(failure) << c.What;
        EXPECT_EQ(failure->Problem(), TCentralProblem::ServerUnreachable) << c.What;
        EXPECT_EQ(failure->Message().startsWith(QStringLiteral("no answer from 127.0.0.1 within 2 s")), c.ByTimeLimit)
            << c.What << ": " << failure->Message().toStdString();
    }
}

} // namespace
