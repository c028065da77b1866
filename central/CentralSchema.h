#pragma once

// The central database's schema, as numbered migrations built into the
// program (migrations/NNNN_name.sql), applied in order, each in a
// transaction of its own that also records its number in
// nivara.schema_version. Applying them again changes nothing.

#include "central/CentralConnection.h"

#include <functional>
#include <span>
#include <string_view>

// The schema this program is written against: the latest migration's number.
inline constexpr int kCentralSchemaVersion = 3;
// What forwarding needs: the tables, the stations' rights and the views
// (2). A station updated before its server was migrated goes on forwarding.
inline constexpr int kCentralForwardingSchemaVersion = 2;

struct TCentralMigration {
    int Version;
    std::string_view Name; // the file's name without its extension, "0001_tables"
    std::string_view Sql;
};

// Every migration, in order, numbered from 1.
std::span<const TCentralMigration> CentralMigrations();

// The version the database's schema is at: 0 when it has none. Throws ECentral.
int CentralSchemaVersion(TCentralConnection &Connection);

// Applies the migrations the database lacks, up to UpTo, and returns the
// version it is at afterwards (never lower than it was). Concurrent callers
// wait for each other. Names each migration it applies through Applied.
// Throws ECentral; the migration that failed leaves nothing behind.
int MigrateCentralSchema(TCentralConnection &Connection, int UpTo = kCentralSchemaVersion,
                         const std::function<void(const TCentralMigration &)> &Applied = {});
