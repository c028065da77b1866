#pragma once

// Whether the central database can take this station's results: what the
// settings dialog's check and the link's every (re)connection ask.

#include "central/CentralConnection.h"
#include "central/CentralSchema.h"

#include <QString>
#include <QUuid>

struct TCentralStation {
    QUuid Id;
    QString Name;
    bool operator==(const TCentralStation &) const = default;
};

struct TCentralCheck {
    TCentralProblem Problem = TCentralProblem::None;
    QString Message;       // with a problem: the server's, libpq's or this check's own text
    int SchemaVersion = 0; // the server's, once it is known
    TCentralStation Station;
};

// The station the connection's role logs in for. Throws ECentral:
// RoleNotAllowed when the role is no station's.
TCentralStation CentralStationOf(TCentralConnection &Connection);

// Connects, then asks for the schema's version (SchemaTooOld below
// RequiredVersion) and for the station the role belongs to (RoleNotAllowed
// when none). Never throws.
TCentralCheck CheckCentral(const QString &ConnInfo, int RequiredVersion = kCentralForwardingSchemaVersion);
// The same over a connection that is open already.
TCentralCheck CheckCentral(TCentralConnection &Connection, int RequiredVersion = kCentralForwardingSchemaVersion);
