#pragma once

// Connection strings of the central database, as libpq reads them (a URI
// or key=value pairs), and the lines of a password file (pgpass).

#include <QString>

#include <vector>

struct TCentralConnParam {
    QString Keyword;
    QString Value;
    bool operator==(const TCentralConnParam &) const = default;
};
using TCentralConnParams = std::vector<TCentralConnParam>;

// The parameters the string sets, in libpq's order of keywords. Throws
// ECentral (Other, with libpq's message) when libpq cannot read it.
TCentralConnParams ParseCentralConnInfo(const QString &ConnInfo);

// What the string says for Keyword; empty when it says nothing.
QString CentralConnValue(const TCentralConnParams &Params, const QString &Keyword);
// Sets Keyword (in its place when set, else at the end); an empty Value removes it.
void SetCentralConnValue(TCentralConnParams &Params, const QString &Keyword, const QString &Value);

// The station's link as it should be unless the string says otherwise: give
// up a connection after 10 s, notice a dead link within a minute (TCP
// keepalives), name the program to the server, and end a statement after
// 30 s. The client's encoding is always UTF-8: that is what is sent.
TCentralConnParams WithCentralDefaults(TCentralConnParams Params);

// key=value pairs separated by spaces, each value quoted where libpq needs it.
QString FormatCentralConnInfo(const TCentralConnParams &Params);

// One line of a password file: host:port:database:user:password, with
// backslash and colon escaped as the file requires.
QString CentralPgpassLine(const QString &Host, const QString &Port, const QString &Database, const QString &User,
                          const QString &Password);
