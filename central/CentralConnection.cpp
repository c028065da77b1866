/*
 * Wraps libpq: TCentralRows holds one query result and reads its cells from their text form, and
 * TCentralConnection holds one connection handle and runs statements on it. Open parses the
 * string, adds the program's defaults, and drives a non-blocking connect step by step under its
 * own deadline. It then sorts any failure into a TCentralProblem, from the server's SQLSTATE code
 * or from how far the connect got. Exec, ExecScript and CopyIn run statements, and their failures
 * pass through ThrowFailure, which frees the failed result and throws ECentral. Close and a move
 * leave the handle null, which the methods check before using it.
 */
#include "central/CentralConnection.h"

#include "central/CentralConnInfo.h"
#include "central/CentralSocketWait.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <utility>

namespace {

QString Trimmed(const char *Text)
{
    return QString::fromUtf8(Text ? Text : "").trimmed();
}

// The server's code in a verbose message ("FATAL:  28P01: password …"), and
// the message without it and without the line that names the server's
// source file: the code says what happened whatever language either side
// speaks.
std::pair<QString, QString> SplitVerboseMessage(QString Message)
{
    // Matches a colon, two spaces, a five-character code, a colon and a space; only the first
    // match is taken.
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    // Matches a last line that ends in a .c file name and a line number; it is removed only when a
    // code was found.
    static const QRegularExpression location(QStringLiteral("\\n[^\\n]*\\b\\w+\\.c:\\d+\\s*$"));
    QString sqlState;
    if (const QRegularExpressionMatch match = code.match(Message); match.hasMatch()) {
        sqlState = match.captured(1);
        // The code and its colon are replaced by the two spaces that stood before them, so the
        // message reads as it would without the code.
        Message.replace(match.capturedStart(), match.capturedLength(), QStringLiteral(":  "));
        Message.remove(location);
    }
    return {sqlState, Message.trimmed()};
}

// True for the statuses between the TCP connect and a finished connection, which show that the
// server was reached.
bool PastTcpConnect(ConnStatusType Status)
{
    return Status != CONNECTION_STARTED && Status != CONNECTION_BAD && Status != CONNECTION_OK;
}

} // namespace

// PQclear is the deleter, so the result is freed when FResult lets it go.
TCentralRows::TCentralRows(PGresult *Result) : FResult(Result, PQclear) {}

int TCentralRows::Count() const
{
    // A null result counts as zero rows; Columns does the same.
    return FResult ? PQntuples(FResult.get()) : 0;
}

int TCentralRows::Columns() const
{
    return FResult ? PQnfields(FResult.get()) : 0;
}

QString TCentralRows::ColumnName(int Column) const
{
    return QString::fromUtf8(PQfname(FResult.get(), Column));
}

bool TCentralRows::IsNull(int Row, int Column) const
{
    return PQgetisnull(FResult.get(), Row, Column) != 0;
}

QString TCentralRows::Text(int Row, int Column) const
{
    // Takes the cell's stored length instead of searching for its end.
    return QString::fromUtf8(PQgetvalue(FResult.get(), Row, Column), PQgetlength(FResult.get(), Row, Column));
}

qint64 TCentralRows::Int(int Row, int Column) const
{
    // Cells are in text format, so numbers are parsed from their digits; a null cell is an empty
    // string and so reads as 0.
    return QByteArray(PQgetvalue(FResult.get(), Row, Column)).toLongLong();
}

bool TCentralRows::Bool(int Row, int Column) const
{
    // Booleans arrive in text as t or f; a null cell is empty and reads as false.
    return PQgetvalue(FResult.get(), Row, Column)[0] == 't';
}

QByteArray TCentralRows::Bytes(int Row, int Column) const
{
    size_t length = 0;
    // Turns the bytea text form back into bytes; a null return from libpq means it could not
    // decode the text, and the cell reads as empty.
    unsigned char *bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(FResult.get(), Row, Column)), &length);
    if (bytes == nullptr)
        return {};
    QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(length));
    PQfreemem(bytes);
    return data;
}

qint64 TCentralRows::Affected() const
{
    // PQcmdTuples gives the count as text, empty for commands that report none, which reads as 0.
    return QByteArray(PQcmdTuples(FResult.get())).toLongLong();
}

TCentralConnection::TCentralConnection() = default;

TCentralConnection::TCentralConnection(const QString &ConnInfo)
{
    Open(ConnInfo);
}

TCentralConnection::~TCentralConnection()
{
    Close();
}

// The moved-from object keeps a null handle, so its destructor's Close does nothing.
TCentralConnection::TCentralConnection(TCentralConnection &&Other) noexcept
    : FConnection(std::exchange(Other.FConnection, nullptr))
{
}

TCentralConnection &TCentralConnection::operator=(TCentralConnection &&Other) noexcept
{
    // Without this check, Close would finish the very handle that is then taken back.
    if (this != &Other) {
        Close();
        FConnection = std::exchange(Other.FConnection, nullptr);
    }
    return *this;
}

void TCentralConnection::Open(const QString &ConnInfo)
{
    // Any earlier handle is finished first, so an Open that throws leaves the object closed.
    Close();
    const TCentralConnParams params = WithCentralDefaults(ParseCentralConnInfo(ConnInfo));
    std::vector<QByteArray> keywordTexts, valueTexts;
    for (const TCentralConnParam &param : params) {
        keywordTexts.push_back(param.Keyword.toUtf8());
        valueTexts.push_back(param.Value.toUtf8());
    }
    std::vector<const char *> keywords, values;
    // The pointers point into keywordTexts and valueTexts, which are not changed after this; both
    // arrays end with a null, as libpq requires.
    for (size_t i = 0; i < keywordTexts.size(); ++i) {
        keywords.push_back(keywordTexts[i].constData());
        values.push_back(valueTexts[i].constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    // libpq keeps to connect_timeout only while it blocks; the steps are
    // taken here, so that each can be watched, and the limit with them.
    const int timeoutSeconds = std::max(2, CentralConnValue(params, QStringLiteral("connect_timeout")).toInt());
    const QDeadlineTimer deadline(timeoutSeconds * 1000);
    PGconn *connection = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (connection == nullptr)
        throw ECentral(TCentralProblem::Other, QStringLiteral("out of memory"));
    // The server's messages with their codes.
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    ConnStatusType last = PQstatus(connection);
    bool answered = false;
    // Starting at WRITING follows libpq's rule that after PQconnectStartParams the first wait is
    // for the socket to become writable.
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
        const int socket = PQsocket(connection);
        // With no socket yet there is nothing to wait on, so libpq is polled at once. Each wait
        // gets only the time left, so the deadline covers all the steps together.
        if (socket >= 0 &&
            !WaitForCentralSocket(socket, step == PGRES_POLLING_WRITING, int(deadline.remainingTime()))) {
            PQfinish(connection);
            throw ECentral(TCentralProblem::ServerUnreachable,
                           QStringLiteral("no answer from %1 within %2 s")
                               .arg(CentralConnValue(params, QStringLiteral("host")))
                               .arg(timeoutSeconds));
        }
        step = PQconnectPoll(connection);
        const ConnStatusType status = PQstatus(connection);
        // A failed poll turns the status into BAD, so last keeps the status of the step that
        // failed, and answered records whether the server was ever reached.
        if (status != CONNECTION_BAD)
            last = status;
        answered = answered || PastTcpConnect(status);
    }
    if (PQstatus(connection) == CONNECTION_OK) {
        // Later messages go back to the default form; ThrowFailure reads codes from the result's
        // fields, not from the text.
        PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
        // The server's notices (an object that exists already, skipped)
        // are no one's business here; libpq would print them on stderr.
        PQsetNoticeProcessor(
            connection, [](void *, const char *) {}, nullptr);
        FConnection = connection;
        return;
    }

    const auto [sqlState, message] = SplitVerboseMessage(QString::fromUtf8(PQerrorMessage(connection)));
    // A server code comes first, then a password the server asked for, then a failure during TLS
    // setup after the server answered, taken as an untrusted certificate. Anything else is an
    // unreachable server.
    TCentralProblem problem = TCentralProblem::ServerUnreachable;
    if (!sqlState.isEmpty())
        problem = CentralProblemOfSqlState(sqlState);
    else if (PQconnectionNeedsPassword(connection))
        problem = TCentralProblem::WrongPassword;
    else if (answered && last == CONNECTION_SSL_STARTUP)
        problem = TCentralProblem::CertificateNotTrusted;
    PQfinish(connection);
    throw ECentral(problem, message, sqlState);
}

void TCentralConnection::Close()
{
    // The exchange clears the member before PQfinish, so a second Close finds null and does
    // nothing.
    if (FConnection != nullptr)
        PQfinish(std::exchange(FConnection, nullptr));
}

bool TCentralConnection::IsOpen() const
{
    // A handle whose connection has broken counts as not open, though it is kept until Close.
    return FConnection != nullptr && PQstatus(FConnection) == CONNECTION_OK;
}

// Always throws, and frees Result when given. The primary message and, if present, the detail on a
// second line form the text. A broken connection gives ServerUnreachable whatever the code;
// otherwise the code picks the problem, and Other is used when there is none.
void TCentralConnection::ThrowFailure(PGresult *Result)
{
    if (FConnection == nullptr)
        throw ECentral(TCentralProblem::ServerUnreachable, QStringLiteral("not connected"));
    const QString sqlState = Result ? Trimmed(PQresultErrorField(Result, PG_DIAG_SQLSTATE)) : QString();
    QString message = Result ? Trimmed(PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (Result != nullptr) {
        if (const QString detail = Trimmed(PQresultErrorField(Result, PG_DIAG_MESSAGE_DETAIL)); !detail.isEmpty())
            message += QLatin1Char('\n') + detail;
    }
    // With no result, or no text in it, the connection's last libpq error is used.
    if (message.isEmpty())
        message = Trimmed(PQerrorMessage(FConnection));
    if (Result != nullptr)
        PQclear(Result);
    if (PQstatus(FConnection) == CONNECTION_BAD)
        throw ECentral(TCentralProblem::ServerUnreachable, message, sqlState);
    throw ECentral(sqlState.isEmpty() ? TCentralProblem::Other : CentralProblemOfSqlState(sqlState), message, sqlState);
}

PGresult *TCentralConnection::Checked(PGresult *Result)
{
    // A null result counts as a fatal error; any status other than command done or rows returned
    // is a failure, including the start of a COPY.
    const ExecStatusType status = Result ? PQresultStatus(Result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        ThrowFailure(Result);
    return Result;
}

TCentralRows TCentralConnection::Exec(const QString &Sql, const std::vector<TCentralParam> &Params)
{
    if (FConnection == nullptr)
        ThrowFailure(nullptr);
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    for (const TCentralParam &param : Params) {
        // A null pointer makes the parameter SQL NULL. libpq reads lengths only for binary
        // parameters, leaves the types to the server (the nullptr), and returns text results (the
        // last 0).
        values.push_back(param.IsNull() ? nullptr : param.Value().constData());
        lengths.push_back(int(param.Value().size()));
        formats.push_back(param.IsBinary() ? 1 : 0);
    }
    return TCentralRows(Checked(PQexecParams(FConnection, Sql.toUtf8().constData(), int(Params.size()), nullptr,
                                             values.data(), lengths.data(), formats.data(), 0)));
}

std::vector<TCentralRows> TCentralConnection::ExecScript(const QString &Sql)
{
    if (FConnection == nullptr)
        ThrowFailure(nullptr);
    if (PQsendQuery(FConnection, Sql.toUtf8().constData()) == 0)
        ThrowFailure(nullptr);
    std::vector<TCentralRows> all;
    PGresult *failed = nullptr;
    // Results are read until null before the connection takes another command. The first failure
    // is kept and everything after it freed; results before it are in all and are freed when the
    // throw unwinds.
    while (PGresult *result = PQgetResult(FConnection)) {
        const ExecStatusType status = PQresultStatus(result);
        if (failed == nullptr && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failed = result;
        else if (failed == nullptr)
            all.emplace_back(result);
        else
            PQclear(result);
    }
    if (failed != nullptr)
        ThrowFailure(failed);
    return all;
}

void TCentralConnection::CopyIn(const QString &Sql, const std::function<bool(QByteArray &Chunk)> &Next)
{
    if (FConnection == nullptr)
        ThrowFailure(nullptr);
    // The statement must start a COPY FROM STDIN; any other answer goes to ThrowFailure.
    PGresult *start = PQexec(FConnection, Sql.toUtf8().constData());
    if (start == nullptr || PQresultStatus(start) != PGRES_COPY_IN)
        ThrowFailure(start);
    PQclear(start);
    QByteArray chunk;
    bool more = true;
    QString abandoned;
    while (more) {
        chunk.clear();
        try {
            // Next fills chunk and returns false with its last chunk; an empty chunk sends
            // nothing.
            more = Next(chunk);
        } catch (const std::exception &error) {
            // The data cannot be made: the server is told to drop what it got.
            abandoned = QString::fromUtf8(error.what());
            PQputCopyEnd(FConnection, error.what());
            break;
        }
        // A failed send ends the loop, after which the COPY is ended and the server's results are
        // read as usual.
        if (!chunk.isEmpty() && PQputCopyData(FConnection, chunk.constData(), int(chunk.size())) != 1)
            break;
    }
    if (abandoned.isEmpty())
        PQputCopyEnd(FConnection, nullptr);
    PGresult *failed = nullptr;
    // These results are also read until null, keeping only the first one that is not command done.
    while (PGresult *result = PQgetResult(FConnection)) {
        if (failed == nullptr && PQresultStatus(result) != PGRES_COMMAND_OK)
            failed = result;
        else
            PQclear(result);
    }
    // An abandoned copy throws the producer's own message, not the server's answer to the
    // cancellation.
    if (!abandoned.isEmpty()) {
        if (failed != nullptr)
            PQclear(failed);
        throw ECentral(TCentralProblem::Other, abandoned);
    }
    // A broken connection is an error even when no failed result came back.
    if (failed != nullptr || PQstatus(FConnection) == CONNECTION_BAD)
        ThrowFailure(failed);
}

QString TCentralConnection::Host() const
{
    // Host and the getters after it report what libpq says the live connection uses, and are empty
    // once it is closed.
    return FConnection ? QString::fromUtf8(PQhost(FConnection)) : QString();
}

QString TCentralConnection::Port() const
{
    return FConnection ? QString::fromUtf8(PQport(FConnection)) : QString();
}

QString TCentralConnection::DatabaseName() const
{
    return FConnection ? QString::fromUtf8(PQdb(FConnection)) : QString();
}

QString TCentralConnection::UserName() const
{
    return FConnection ? QString::fromUtf8(PQuser(FConnection)) : QString();
}

QByteArray TCentralConnection::PasswordVerifier(const QString &Password, const QString &Role)
{
    if (FConnection == nullptr)
        ThrowFailure(nullptr);
    char *verifier =
        PQencryptPasswordConn(FConnection, Password.toUtf8().constData(), Role.toUtf8().constData(), "scram-sha-256");
    if (verifier == nullptr)
        ThrowFailure(nullptr);
    QByteArray result(verifier);
    PQfreemem(verifier);
    return result;
}
