#pragma once
// The central database's tests run against a real PostgreSQL 15: one server
// for the whole test program, started by the first test that needs it, and
// a database of its own for every test, migrated unless the test says not.

#include "central/CentralAdmin.h"
#include "central/CentralConnection.h"
#include "central/CentralRecords.h"
#include "tools/postgres-server/PostgresServer.h"

#include <gtest/gtest.h>

class TCentralTest : public ::testing::Test {
protected:
    // Skips when PostgreSQL 15 is not installed; fails when it will not start.
    void SetUp() override;
    // Whether SetUp migrates the test's database.
    virtual bool Migrated() const { return true; }

    static TPostgresServer &Server();
    // The superuser over TCP with its password, in the test's database: what
    // an administrator hands nivara-central.
    QString AdminConnInfo() const;
    // A station added by the administrator's means, connected as itself.
    TCentralStationAccount AddStation(const QString &Name);
    TCentralConnection Connect(const TCentralAccount &Account);

    QString Database;
    TCentralConnection Admin; // the superuser, in the test's database
};

// The password appended to a connection string that has none.
QString WithPassword(const QString &ConnInfo, const QString &Password);

// A result as a station forwards it: ValueCount values encoded as the
// analyzer sends them (FP8) and decoded, texts with Cyrillic, quotes and
// backslashes in them, entered at 10:00 +03:00 plus Seq minutes.
TCentralResult SampleResult(qint64 Seq, int ValueCount = 12);
TCentralLabel SampleLabel(qint64 Seq, qint64 ResultSeq, const QString &Label, int MinutesAfterTen = 0);
