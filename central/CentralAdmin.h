#pragma once

// Adding the central database's accounts, as its administrator does
// (tools/nivara-central): a station, with its own login role in the group
// nivara_station, and a role that may only read. Each gets a password of its
// own, made here at random and handed to the server only as a SCRAM verifier.

#include "central/CentralCheck.h"
#include "central/CentralConnection.h"

#include <QString>

struct TCentralAccount {
    QString Role;
    QString Password;
    // How the account reaches the database: the administrator's connection
    // string without its user and password, with the server's host, port and
    // database named and user=Role.
    QString ConnInfo;
    // Its line for a password file (~/.pgpass, %APPDATA%\postgresql\pgpass.conf).
    QString PgpassLine;
};

struct TCentralStationAccount : TCentralAccount {
    TCentralStation Station;
    // The station's settings file NivaraCentral.ini (UTF-8): section Central,
    // Station=<name>, Database=<ConnInfo>.
    QString Settings;
};

// Admin is connected as AdminConnInfo says, as a role that may create roles.
// Throws ECentral; a station whose name is taken (or a role that exists)
// is Other with a message that says so.
TCentralStationAccount AddCentralStation(TCentralConnection &Admin, const QString &AdminConnInfo, const QString &Name);
TCentralAccount AddCentralReader(TCentralConnection &Admin, const QString &AdminConnInfo, const QString &Role);

// 32 letters and digits from the system's random source.
QString NewCentralPassword();
