/*
 * Gives a test its own PostgreSQL 15 server: Template makes an initdb cluster with a superuser
 * password and test certificates once per server user, in a shared temporary folder; Prepare
 * copies it with cp -a into a QTemporaryDir of the server's own and picks a free loopback port;
 * Start runs postgres on that folder and port and reads postmaster.pid until it reports ready. Run
 * executes each helper program (openssl, chown, cp, initdb) and turns its failure into an error
 * text. SetUpChild, used for initdb and postgres, switches a root run to the server user and gives
 * the server a session of its own, so Kill can signal every process of it. FFolder and FPort
 * outlive Stop and Kill, so a later Start reuses both.
 */
#include "tools/postgres-server/PostgresServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Installed checks for initdb and postgres under this path.
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// Whom the server's programs run as: the postgres user when the tests run
// as root (the server refuses root), else the tests' own user.
struct TServerUser {
    // False means the children keep the current user; Uid and Gid are read only when true.
    bool Switch = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// Only a root run switches, to postgres or else nobody; with neither user, the children stay root.
TServerUser ServerUser()
{
    if (::geteuid() != 0)
        return {};
    const passwd *user = ::getpwnam("postgres");
    if (user == nullptr)
        user = ::getpwnam("nobody");
    return user ? TServerUser{true, user->pw_uid, user->pw_gid} : TServerUser{};
}

// Gives the child the server user's identity (only system calls: the test
// may run threads) and, with NewSession, a process group of its own, so
// that the server and all its children can be killed at once.
void SetUpChild(QProcess &Process, bool NewSession)
{
    // The user is looked up in the parent and captured by value, so the child, between fork and
    // exec, only makes system calls.
    const TServerUser user = ServerUser();
    Process.setChildProcessModifier([user, NewSession] {
        if (NewSession)
            ::setsid();
        // setgroups drops root's extra groups, and setgid comes before setuid because afterwards
        // the process can no longer change its group; any failure ends the child with 126 instead
        // of running the program as root.
        if (user.Switch && (::setgroups(0, nullptr) != 0 || ::setgid(user.Gid) != 0 || ::setuid(user.Uid) != 0))
            ::_exit(126);
    });
}

// Runs a program to its end; empty when it succeeded, else what went wrong.
QString Run(const QString &Program, const QStringList &Args, bool AsServerUser)
{
    QProcess process;
    process.setProgram(Program);
    process.setArguments(Args);
    // Merged, so the error text holds what the program wrote to either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (AsServerUser)
        SetUpChild(process, false);
    process.start();
    if (!process.waitForStarted(30'000))
        return Program + QStringLiteral(": ") + process.errorString();
    // On timeout the process is killed and reaped before returning.
    if (!process.waitForFinished(180'000)) {
        process.kill();
        process.waitForFinished();
        return Program + QStringLiteral(": no end within 180 s");
    }
    // A crash or a nonzero exit yields the program, its arguments and its output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Program + QStringLiteral(" ") + Args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
               QString::fromLocal8Bit(process.readAll());
    return {};
}

// Gives the work folder to the server user so initdb, running as that user, can write there and
// read the password file and keys; without a switch, nothing to do.
bool HandToServerUser(const QString &Path, QString &Error)
{
    const TServerUser user = ServerUser();
    if (!user.Switch)
        return true;
    Error = Run(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(user.Uid).arg(user.Gid), Path}, false);
    return Error.isEmpty();
}

// The test CA, the server's certificate it signed, and a CA that signed nothing.
QString MakeCertificates(const QString &Folder)
{
    // Each key is a new P-256 key, unencrypted by -nodes so the server reads it without a
    // passphrase.
    const QString openssl = QStringLiteral("openssl");
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Two self-signed CAs valid for 3650 days; only ca signs the server's certificate below.
    for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("other-ca")}) {
        if (QString error =
                Run(openssl,
                    QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                        QStringList{QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                                    QStringLiteral("/CN=Nivara test ") + ca, QStringLiteral("-keyout"),
                                    Folder + QLatin1Char('/') + ca + QStringLiteral(".key"), QStringLiteral("-out"),
                                    Folder + QLatin1Char('/') + ca + QStringLiteral(".crt")},
                    false);
            !error.isEmpty())
            return error;
    }
    if (QString error = Run(openssl,
                            QStringList{QStringLiteral("req")} + ecKey +
                                QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                                            QStringLiteral("-keyout"), Folder + QStringLiteral("/server.key"),
                                            QStringLiteral("-out"), Folder + QStringLiteral("/server.csr")},
                            false);
        !error.isEmpty())
        return error;
    // The subjectAltName lets the certificate match the server both as localhost and as 127.0.0.1.
    QFile extensions(Folder + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n") < 0)
        return extensions.fileName() + QStringLiteral(": ") + extensions.errorString();
    extensions.close();
    // -CAcreateserial writes the CA's serial file beside it in the folder.
    return Run(openssl,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                Folder + QStringLiteral("/server.csr"), QStringLiteral("-CA"), Folder + QStringLiteral("/ca.crt"),
                QStringLiteral("-CAkey"), Folder + QStringLiteral("/ca.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-extfile"), extensions.fileName(),
                QStringLiteral("-out"), Folder + QStringLiteral("/server.crt")},
               false);
}

// The cluster every server starts from a copy of, made once: by initdb in a
// folder of its own, then renamed into place, so that a test program that
// runs beside this one never sees half of it.
QString Template(QString &Error)
{
    const TServerUser user = ServerUser();
    // Named after the server user (postgres) or the uid, so runs as different users keep separate
    // templates.
    const QString folder =
        QDir::tempPath() + QStringLiteral("/nivara-postgres15-template-%1-1")
                               .arg(user.Switch ? QStringLiteral("postgres") : QString::number(::getuid()));
    // PG_VERSION exists only after a template was renamed into place whole, so its presence means
    // done.
    if (QFileInfo::exists(folder + QStringLiteral("/data/PG_VERSION")))
        return folder;
    // A random name per attempt; if another program's template won the rename, this folder is
    // removed when work goes out of scope.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/nivara-postgres15-making-XXXXXX"));
    if (!work.isValid()) {
        Error = work.errorString();
        return {};
    }
    QFile password(work.filePath(QStringLiteral("superuser-password")));
    if (!password.open(QIODevice::WriteOnly) || password.write(TPostgresServer::kSuperuserPassword) < 0) {
        Error = password.fileName() + QStringLiteral(": ") + password.errorString();
        return {};
    }
    password.close();
    // Certificates are made before the chown, so they too belong to the server user.
    Error = MakeCertificates(work.path());
    if (!Error.isEmpty() || !HandToServerUser(work.path(), Error))
        return {};
    // trust on the Unix socket lets SuperuserConnInfo go without a password, while TCP needs
    // SCRAM; C locale and UTF8 keep results independent of the machine's settings.
    Error = Run(kBin + QStringLiteral("/initdb"),
                {QStringLiteral("-D"), work.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                 QString::fromLatin1(TPostgresServer::kSuperuser), QStringLiteral("--pwfile"), password.fileName(),
                 QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                 QStringLiteral("--locale=C"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                 QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                true);
    if (!Error.isEmpty())
        return {};
    // Another test program may have been quicker; its template is as good.
    if (!QDir().rename(work.path(), folder) && !QFileInfo::exists(folder + QStringLiteral("/data/PG_VERSION"))) {
        Error = QStringLiteral("cannot rename %1 to %2").arg(work.path(), folder);
        return {};
    }
    return folder;
}

int FreePort()
{
    // Binding port 0 on loopback lets the kernel pick a port, which getsockname reads back; 0 on
    // any failure, which Prepare reports.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(sock);
    return port;
}

QString Quoted(QString Value)
{
    // Escapes backslashes and quotes for a libpq connection string, so a'b becomes 'a\'b'.
    Value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + Value + QLatin1Char('\'');
}

} // namespace

// Nothing is made here; the first Start prepares the folder.
TPostgresServer::TPostgresServer(TPostgresServerOptions Options) : FOptions(Options) {}

TPostgresServer::~TPostgresServer()
{
    // The QTemporaryDir in FFolder then removes the folder as the members are destroyed.
    Stop();
}

bool TPostgresServer::Installed()
{
    return QFileInfo(kBin + QStringLiteral("/initdb")).isExecutable() &&
           QFileInfo(kBin + QStringLiteral("/postgres")).isExecutable();
}

QString TPostgresServer::DataFolder() const
{
    return Folder() + QStringLiteral("/data");
}

// FFolder is set only once every step has succeeded, so after a failure the next Start prepares
// again.
bool TPostgresServer::Prepare()
{
    const QString source = Template(FError);
    if (source.isEmpty())
        return false;
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/nivara-postgres-XXXXXX"));
    if (!folder->isValid()) {
        FError = folder->errorString();
        return false;
    }
    // cp -a keeps the owner and the modes the server insists on.
    FError = Run(QStringLiteral("cp"), {QStringLiteral("-a"), source + QStringLiteral("/."), folder->path()}, false);
    if (!FError.isEmpty())
        return false;
    const TServerUser user = ServerUser();
    // The new top folder belongs to the current user; cp -a kept the owner only for what it
    // copied.
    if (user.Switch && ::chown(QFile::encodeName(folder->path()).constData(), user.Uid, user.Gid) != 0) {
        FError = QStringLiteral("chown %1: errno %2").arg(folder->path()).arg(errno);
        return false;
    }
    // Chosen once per folder; restarts keep this port.
    FPort = FreePort();
    if (FPort == 0) {
        FError = QStringLiteral("no free TCP port on 127.0.0.1");
        return false;
    }
    FFolder = std::move(folder);
    return true;
}

bool TPostgresServer::Start()
{
    if (Running())
        return true;
    FError.clear();
    // After Stop or Kill the folder and port are kept and reused.
    if (!FFolder && !Prepare())
        return false;
    const QString folder = Folder();
    const QString log = folder + QStringLiteral("/server.log");
    // A server killed a moment ago may leave its shared memory in use for a
    // while: the next start is tried again until the deadline.
    const QDeadlineTimer deadline(60'000);
    while (true) {
        FServer = std::make_unique<QProcess>();
        FServer->setProgram(kBin + QStringLiteral("/postgres"));
        // -k puts the Unix socket in the folder, which SuperuserConnInfo names as host;
        // lc_messages=C keeps the log's messages untranslated.
        FServer->setArguments({
            QStringLiteral("-D"), DataFolder(),
            QStringLiteral("-p"), QString::number(FPort),
            QStringLiteral("-k"), folder,
            QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
            QStringLiteral("-c"), QStringLiteral("unix_socket_permissions=0777"),
            QStringLiteral("-c"), QStringLiteral("fsync=") + QLatin1String(FOptions.Fsync ? "on" : "off"),
            QStringLiteral("-c"), QStringLiteral("shared_buffers=%1MB").arg(FOptions.SharedBuffersMb),
            QStringLiteral("-c"), QStringLiteral("max_connections=%1").arg(FOptions.MaxConnections),
            QStringLiteral("-c"), QStringLiteral("lc_messages=C"),
            QStringLiteral("-c"), QStringLiteral("ssl=on"),
            QStringLiteral("-c"), QStringLiteral("ssl_cert_file=") + folder + QStringLiteral("/server.crt"),
            QStringLiteral("-c"), QStringLiteral("ssl_key_file=") + folder + QStringLiteral("/server.key"),
        });
        // Both streams append to server.log, which LogTail reads.
        FServer->setStandardOutputFile(log, QIODevice::Append);
        FServer->setStandardErrorFile(log, QIODevice::Append);
        // The new session makes the server's pid its process group id, which Kill signals.
        SetUpChild(*FServer, true);
        FServer->start();
        // A program that cannot even start is reported at once, without retrying.
        if (!FServer->waitForStarted(30'000)) {
            FError = QStringLiteral("postgres: ") + FServer->errorString();
            return false;
        }
        // The server says in postmaster.pid when it takes connections.
        const QString pid = QString::number(FServer->processId());
        while (!deadline.hasExpired()) {
            // Serves as a 20 ms pause between looks and notices a server that exited, which leads
            // to another attempt.
            if (FServer->waitForFinished(20))
                break;
            QFile status(DataFolder() + QStringLiteral("/postmaster.pid"));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromLatin1(status.readAll()).split(QLatin1Char('\n'));
            // lines[7] is the eighth line, the server's status.
            if (lines.size() > 7 && lines[0].trimmed() == pid && lines[7].trimmed() == QLatin1String("ready"))
                return true;
        }
        // Destroying the QProcess also ends a server still running but not ready at the deadline.
        FServer.reset();
        if (deadline.hasExpired()) {
            FError = QStringLiteral("the server did not start:\n") + LogTail();
            return false;
        }
        QThread::msleep(200);
    }
}

void TPostgresServer::Stop()
{
    if (!Running())
        return;
    ::kill(pid_t(FServer->processId()), SIGINT); // fast shutdown: sessions end, the rest is written
    if (!FServer->waitForFinished(60'000))
        Kill();
    FServer.reset();
}

void TPostgresServer::Kill()
{
    if (!Running())
        return;
    const pid_t group = pid_t(FServer->processId());
    ::kill(-group, SIGKILL);
    FServer->waitForFinished(30'000);
    FServer.reset();
    // The server's children go with it; wait until none is left.
    for (int i = 0; i < 500 && ::kill(-group, 0) == 0; ++i)
        QThread::msleep(10);
}

bool TPostgresServer::Running() const
{
    // A process still starting counts as running.
    return FServer && FServer->state() != QProcess::NotRunning;
}

QString TPostgresServer::SuperuserConnInfo(const QString &Database) const
{
    // A folder as host makes libpq use the Unix socket in it.
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(Quoted(Folder()))
        .arg(FPort)
        .arg(QLatin1String(kSuperuser), Quoted(Database));
}

QString TPostgresServer::TcpConnInfo(const QString &User, const QString &Password, const QString &Database) const
{
    // Every value that varies is quoted, so spaces or quotes in a password cannot split the
    // string.
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=%4")
        .arg(FPort)
        .arg(Quoted(User), Quoted(Password), Quoted(Database));
}

QString TPostgresServer::CaFile() const
{
    return Folder() + QStringLiteral("/ca.crt");
}

QString TPostgresServer::OtherCaFile() const
{
    return Folder() + QStringLiteral("/other-ca.crt");
}

QString TPostgresServer::LogTail() const
{
    QFile log(Folder() + QStringLiteral("/server.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // At most the last 4000 bytes; empty when there is no log.
    return QString::fromLocal8Bit(log.readAll().right(4000));
}
