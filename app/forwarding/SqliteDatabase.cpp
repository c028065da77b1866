/*
 * Wraps the SQLite C API in owning classes that turn every failing result code into a thrown
 * ESqlite. TSqliteDatabase opens the connection and builds each ESqlite from its last error.
 * TSqliteStatement prepares against that connection and keeps a reference to it, so the database
 * must outlive its statements. TSqliteTransaction begins when constructed and rolls back in its
 * destructor unless Commit succeeded. Integer and Text are one-shot queries that give 0 or an
 * empty string when the statement yields no row.
 */
#include "app/forwarding/SqliteDatabase.h"

#include <sqlite3.h>

ESqlite::ESqlite(int Code, int SystemError, const QString &Message)
    : std::runtime_error(Message.toStdString()), FCode(Code), FSystemError(SystemError)
{
}

bool ESqlite::Damaged() const
{
    // Only the primary code is compared, so every extended variant of these two codes also counts
    // as damage.
    return PrimaryCode() == SQLITE_NOTADB || PrimaryCode() == SQLITE_CORRUPT;
}

TSqliteDatabase::TSqliteDatabase(const QString &FileName, bool Create)
{
    // FULLMUTEX serializes calls on the connection, so one connection may be used from several
    // threads.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (Create ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(FileName.toUtf8().constData(), &FDb, flags, nullptr);
    if (code != SQLITE_OK) {
        // The error is read before closing, since its message lives on the handle; sqlite3_open_v2
        // can leave a handle even on failure, which is why it is closed as well.
        const ESqlite error = Error(code);
        sqlite3_close(FDb);
        FDb = nullptr;
        throw error;
    }
    // From here on the connection reports extended codes, which PrimaryCode masks back to the
    // primary one.
    sqlite3_extended_result_codes(FDb, 1);
}

TSqliteDatabase::~TSqliteDatabase()
{
    // The v2 close defers releasing the connection while statements are still unfinalized instead
    // of failing.
    sqlite3_close_v2(FDb);
}

void TSqliteDatabase::Exec(const char *Sql)
{
    const int code = sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        throw Error(code);
}

qint64 TSqliteDatabase::Integer(const char *Sql)
{
    TSqliteStatement statement(*this, Sql);
    // A statement that returns no row gives 0, the same as a stored 0.
    return statement.Step() ? statement.Integer(0) : 0;
}

QString TSqliteDatabase::Text(const char *Sql)
{
    TSqliteStatement statement(*this, Sql);
    return statement.Step() ? statement.Text(0) : QString();
}

bool TSqliteDatabase::ReadOnly() const
{
    return sqlite3_db_readonly(FDb, "main") == 1;
}

ESqlite TSqliteDatabase::Error(int Code) const
{
    // Without a handle, as when opening failed before one existed, message and code come from Code
    // alone and the system error is 0.
    const QString message = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(Code));
    return ESqlite(FDb ? sqlite3_extended_errcode(FDb) : Code, FDb ? sqlite3_system_errno(FDb) : 0, message);
}

TSqliteStatement::TSqliteStatement(const TSqliteDatabase &Db, const char *Sql) : FDb(Db)
{
    const int code = sqlite3_prepare_v2(Db.Handle(), Sql, -1, &FStatement, nullptr);
    if (code != SQLITE_OK)
        throw Db.Error(code);
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(FStatement);
}

TSqliteStatement &TSqliteStatement::Bind(int Index, qint64 Value)
{
    if (const int code = sqlite3_bind_int64(FStatement, Index, Value); code != SQLITE_OK)
        throw FDb.Error(code);
    return *this;
}

TSqliteStatement &TSqliteStatement::Bind(int Index, const QString &Value)
{
    const QByteArray utf8 = Value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this method
    // returns.
    if (const int code = sqlite3_bind_text(FStatement, Index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        throw FDb.Error(code);
    return *this;
}

TSqliteStatement &TSqliteStatement::Bind(int Index, const QByteArray &Value)
{
    // A zero-length blob, not NULL, for an empty array.
    if (const int code = sqlite3_bind_blob(FStatement, Index, Value.isEmpty() ? "" : Value.constData(),
                                           int(Value.size()), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        throw FDb.Error(code);
    return *this;
}

TSqliteStatement &TSqliteStatement::BindNull(int Index)
{
    if (const int code = sqlite3_bind_null(FStatement, Index); code != SQLITE_OK)
        throw FDb.Error(code);
    return *this;
}

bool TSqliteStatement::Step()
{
    const int code = sqlite3_step(FStatement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The error is taken before the reset, which could replace the connection's last error; the
    // reset leaves the statement usable after the throw.
    const ESqlite error = FDb.Error(code);
    sqlite3_reset(FStatement);
    throw error;
}

void TSqliteStatement::Run()
{
    // Rows are stepped through and dropped; Reset also clears the bindings, so every run must bind
    // all parameters again.
    while (Step()) {
    }
    Reset();
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
}

bool TSqliteStatement::IsNull(int Column) const
{
    return sqlite3_column_type(FStatement, Column) == SQLITE_NULL;
}

qint64 TSqliteStatement::Integer(int Column) const
{
    return sqlite3_column_int64(FStatement, Column);
}

QString TSqliteStatement::Text(int Column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(FStatement, Column));
    // The length is asked for after the text conversion, so it counts UTF-8 bytes and an embedded
    // zero does not cut the string.
    return QString::fromUtf8(text, sqlite3_column_bytes(FStatement, Column));
}

QByteArray TSqliteStatement::Blob(int Column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(FStatement, Column));
    // A NULL or empty blob gives a null pointer and a size of 0, hence an empty array.
    return QByteArray(bytes, sqlite3_column_bytes(FStatement, Column));
}

TSqliteTransaction::TSqliteTransaction(TSqliteDatabase &Db) : FDb(Db)
{
    // A database locked by another writer fails here, so the constructor throws and no transaction
    // object exists to roll back.
    FDb.Exec("BEGIN IMMEDIATE");
}

TSqliteTransaction::~TSqliteTransaction()
{
    // ROLLBACK's result is ignored, since a destructor must not throw.
    if (FOpen)
        sqlite3_exec(FDb.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqliteTransaction::Commit()
{
    FDb.Exec("COMMIT");
    // FOpen is cleared only after COMMIT succeeded; if COMMIT throws, the destructor still rolls
    // back.
    FOpen = false;
}
