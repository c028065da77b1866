#pragma once

// One connection to the central database (libpq). Opening tells why it
// failed as a TCentralProblem; statements run with parameters only, never
// with a value pasted into their text. Used from one thread at a time.

#include "central/CentralError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// A statement's parameter: text the statement casts as it needs
// ($1::bigint), bytes for a bytea, or NULL.
class TCentralParam {
public:
    TCentralParam(std::nullopt_t) {}
    TCentralParam(const QString &Text) : FValue(Text.toUtf8()), FNull(false) {}
    TCentralParam(const char *Text) : TCentralParam(QString::fromUtf8(Text)) {}
    TCentralParam(qint64 Number) : FValue(QByteArray::number(Number)), FNull(false) {}
    TCentralParam(int Number) : TCentralParam(qint64(Number)) {}
    static TCentralParam Bytes(const QByteArray &Data)
    {
        TCentralParam param(std::nullopt);
        param.FValue = Data;
        param.FNull = false;
        param.FBinary = true;
        return param;
    }

    const QByteArray &Value() const { return FValue; }
    bool IsNull() const { return FNull; }
    bool IsBinary() const { return FBinary; }

private:
    QByteArray FValue;
    bool FNull = true;
    bool FBinary = false;
};

// The rows a statement returned, in text form.
class TCentralRows {
public:
    TCentralRows() = default;
    explicit TCentralRows(PGresult *Result);

    int Count() const;
    int Columns() const;
    QString ColumnName(int Column) const;
    bool IsNull(int Row, int Column) const;
    QString Text(int Row, int Column) const;
    qint64 Int(int Row, int Column) const;
    bool Bool(int Row, int Column) const;
    QByteArray Bytes(int Row, int Column) const; // a bytea
    // The number of rows an INSERT, UPDATE or DELETE touched.
    qint64 Affected() const;

private:
    std::shared_ptr<PGresult> FResult;
};

class TCentralConnection {
public:
    TCentralConnection();
    // Opens at once; throws ECentral.
    explicit TCentralConnection(const QString &ConnInfo);
    ~TCentralConnection();
    TCentralConnection(TCentralConnection &&Other) noexcept;
    TCentralConnection &operator=(TCentralConnection &&Other) noexcept;
    TCentralConnection(const TCentralConnection &) = delete;
    TCentralConnection &operator=(const TCentralConnection &) = delete;

    // Connects with the link's defaults added (WithCentralDefaults); throws
    // ECentral with the problem it found. An open connection is closed first.
    void Open(const QString &ConnInfo);
    void Close();
    bool IsOpen() const;

    // One statement with its parameters; throws ECentral.
    TCentralRows Exec(const QString &Sql, const std::vector<TCentralParam> &Params = {});
    // Several statements in one round trip, without parameters (the program's
    // own SQL only); the rows of each. Throws ECentral at the first that fails.
    std::vector<TCentralRows> ExecScript(const QString &Sql);
    // COPY … FROM STDIN: Next fills Chunk with the next piece of the data and
    // returns false once there is no more (Chunk then is sent as the last).
    void CopyIn(const QString &Sql, const std::function<bool(QByteArray &Chunk)> &Next);

    // Where the connection went, as libpq has it.
    QString Host() const;
    QString Port() const;
    QString DatabaseName() const;
    QString UserName() const;
    // The password as the server keeps it (a SCRAM-SHA-256 verifier), made
    // here so that the password itself never travels.
    QByteArray PasswordVerifier(const QString &Password, const QString &Role);

private:
    [[noreturn]] void ThrowFailure(PGresult *Result);
    PGresult *Checked(PGresult *Result);

    PGconn *FConnection = nullptr;
};
