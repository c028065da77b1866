#pragma once

// How the station reaches the central database: NivaraCentral.ini beside
// Nivara.Ini, in UTF-8, section [Central], keys Station (the name the
// station was added under) and Database (a libpq connection string or URI).
// The password is never here: libpq takes it from a pgpass file, the
// default one or the one the string's passfile names. No file, or no
// Database, and the link is off.

#include <QByteArray>
#include <QString>

struct TCentralSettings {
    QString Station;
    QString Database;

    bool Enabled() const { return !Database.trimmed().isEmpty(); }
    bool operator==(const TCentralSettings &) const = default;
};

// NivaraCentral.ini in the settings file's folder.
QString CentralSettingsFileName(const QString &IniFileName);

// The settings a file's bytes hold; keys and the section name in any case,
// a byte order mark, comments (; or #) and other sections allowed.
TCentralSettings ParseCentralSettings(const QByteArray &Bytes);
// The file's bytes with the settings put in: the section's two keys set
// (added where missing, the section too), every other line as it was, the
// file's own line ends kept (new files: the system's).
QByteArray WithCentralSettings(const QByteArray &Old, const TCentralSettings &Settings);

// Reads the file; none gives the link off. Throws EFileError when it is
// there and cannot be read.
TCentralSettings ReadCentralSettings(const QString &FileName);
// Writes the file durably; the old one stays whole when that fails (throws
// EFileError).
void WriteCentralSettings(const QString &FileName, const TCentralSettings &Settings);
