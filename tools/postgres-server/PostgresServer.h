#pragma once
// A PostgreSQL 15 server of a test's or a benchmark's own, real and whole:
// a cluster in a temporary folder, listening on a Unix socket in that folder
// and on a free loopback TCP port, with passwords (SCRAM) over TCP and TLS
// offered (a test CA's certificate; another CA that did not sign it). Run as
// root, the server runs as the system's postgres user, since it refuses
// root. It can be stopped, killed (kill -9, every process of it) and started
// again on the same folder and port.
//
// initdb runs once per machine and PostgreSQL version: later servers start
// from a copy of that cluster, which takes a fraction of a second.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// How the server runs. The defaults suit tests: a few connections and no
// fsync, since a test's cluster is thrown away. A benchmark that measures
// commits turns fsync on; one with many clients raises the connections.
struct TPostgresServerOptions {
    int MaxConnections = 40;
    int SharedBuffersMb = 32;
    bool Fsync = false;
};

class TPostgresServer {
public:
    static constexpr const char *kSuperuser = "postgres";
    static constexpr const char *kSuperuserPassword = "nivara-test-superuser";

    explicit TPostgresServer(TPostgresServerOptions Options = {});
    ~TPostgresServer(); // stops the server and removes its folder
    TPostgresServer(const TPostgresServer &) = delete;
    TPostgresServer &operator=(const TPostgresServer &) = delete;

    // Whether PostgreSQL 15's programs are installed; tests skip without them.
    static bool Installed();

    // Makes the cluster on the first call, starts the server and waits until
    // it takes connections. False, with Error() saying why, when it cannot.
    bool Start();
    // An orderly, fast shutdown (SIGINT), waited for.
    void Stop();
    // kill -9 of the server and all its processes, as a crash would end them.
    void Kill();
    bool Restart()
    {
        Stop();
        return Start();
    }
    bool Running() const;

    const QString &Error() const { return FError; }
    QString Folder() const { return FFolder ? FFolder->path() : QString(); }
    int Port() const { return FPort; }

    // The superuser over the Unix socket (no password needed there).
    QString SuperuserConnInfo(const QString &Database = QStringLiteral("postgres")) const;
    // Any role over TCP, with its password; add sslmode and the like as needed.
    QString TcpConnInfo(const QString &User, const QString &Password, const QString &Database) const;
    // The superuser over TCP with its password: what an administrator hands
    // nivara-central.
    QString SuperuserTcpConnInfo(const QString &Database = QStringLiteral("postgres")) const
    {
        return TcpConnInfo(QLatin1String(kSuperuser), QLatin1String(kSuperuserPassword), Database);
    }
    // The CA that signed the server's certificate (for localhost and
    // 127.0.0.1), and one that did not.
    QString CaFile() const;
    QString OtherCaFile() const;
    // What the server wrote to its log, for a failure's report.
    QString LogTail() const;

private:
    bool Prepare();
    QString DataFolder() const;

    const TPostgresServerOptions FOptions;
    std::unique_ptr<QTemporaryDir> FFolder;
    std::unique_ptr<QProcess> FServer;
    int FPort = 0;
    QString FError;
};
