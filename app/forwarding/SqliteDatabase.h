#pragma once

// A thin owner of SQLite's C API: a connection, its statements and a write
// transaction, failures thrown as ESqlite with SQLite's code and the
// system's error number behind it. Nothing here knows what is stored.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

class ESqlite : public std::runtime_error {
public:
    ESqlite(int Code, int SystemError, const QString &Message);
    // SQLite's extended result code; PrimaryCode() its low byte.
    int Code() const { return FCode; }
    int PrimaryCode() const { return FCode & 0xFF; }
    // The system's error number behind an I/O failure (errno, GetLastError), or 0.
    int SystemError() const { return FSystemError; }
    // The file is no database, or a damaged one.
    bool Damaged() const;

private:
    int FCode;
    int FSystemError;
};

class TSqliteDatabase {
public:
    // Opens FileName; Create also makes a file that is not there.
    TSqliteDatabase(const QString &FileName, bool Create);
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase &) = delete;
    TSqliteDatabase &operator=(const TSqliteDatabase &) = delete;

    sqlite3 *Handle() const { return FDb; }
    // Runs statements that return nothing the caller wants.
    void Exec(const char *Sql);
    // The first column of the first row of one statement, as an integer or text.
    qint64 Integer(const char *Sql);
    QString Text(const char *Sql);
    // The file may not be written (the system opened it read-only).
    bool ReadOnly() const;
    // The failure the last call left, as an exception.
    ESqlite Error(int Code) const;

private:
    sqlite3 *FDb = nullptr;
};

class TSqliteStatement {
public:
    TSqliteStatement(const TSqliteDatabase &Db, const char *Sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement &) = delete;
    TSqliteStatement &operator=(const TSqliteStatement &) = delete;

    // Parameters count from 1, as in the SQL text.
    TSqliteStatement &Bind(int Index, qint64 Value);
    TSqliteStatement &Bind(int Index, const QString &Value);
    TSqliteStatement &Bind(int Index, const QByteArray &Value); // a blob
    TSqliteStatement &BindNull(int Index);
    // True while a row is there to read; throws on failure.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();
    void Reset();

    // Columns count from 0.
    bool IsNull(int Column) const;
    qint64 Integer(int Column) const;
    QString Text(int Column) const;
    QByteArray Blob(int Column) const;

private:
    const TSqliteDatabase &FDb;
    sqlite3_stmt *FStatement = nullptr;
};

// BEGIN IMMEDIATE: the write lock is taken at once, so that what is read
// inside stays true until the commit. Rolled back unless committed.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteDatabase &Db);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction &) = delete;
    TSqliteTransaction &operator=(const TSqliteTransaction &) = delete;
    void Commit();

private:
    TSqliteDatabase &FDb;
    bool FOpen = true;
};
