/*
 * Reads and writes the [Central] section of NivaraCentral.ini as raw lines. Parsing strips a UTF-8
 * byte order mark and turns CRLF into LF before splitting. It takes Station and Database only from
 * sections named central in any case, and a later line overrides an earlier one. Writing edits the
 * old text in place: the first central section's first Station and Database lines are replaced,
 * and missing keys or a missing section are added. Every other line, the mark and the line ends
 * are kept.
 */
#include "app/forwarding/CentralSettings.h"

#include "storage/DurableFile.h"
#include "storage/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

QByteArray SectionName(const QByteArray &Line)
{
    const QByteArray t = Line.trimmed();
    if (t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2).trimmed().toLower();
    return {};
}

bool IsComment(const QByteArray &Line)
{
    const QByteArray t = Line.trimmed();
    return t.startsWith(';') || t.startsWith('#');
}

// The key of a "key=value" line, lower case; empty for any other line.
QByteArray KeyOf(const QByteArray &Line)
{
    // Comments are checked first so a commented-out "; Database=x" is not taken as a key.
    if (IsComment(Line))
        return {};
    const qsizetype eq = Line.indexOf('=');
    return eq < 0 ? QByteArray() : Line.left(eq).trimmed().toLower();
}

QString ValueOf(const QByteArray &Line)
{
    // Only the first '=' splits, so a connection string with '=' inside stays whole.
    return QString::fromUtf8(Line.mid(Line.indexOf('=') + 1).trimmed());
}

QList<QByteArray> LinesOf(const QByteArray &Bytes)
{
    QByteArray text = Bytes.startsWith(kBom) ? Bytes.mid(kBom.size()) : Bytes;
    text.replace("\r\n", "\n");
    QList<QByteArray> lines = text.split('\n');
    // A final newline leaves an empty last piece; dropping it keeps each rewrite from adding a
    // blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString CentralSettingsFileName(const QString &IniFileName)
{
    return QFileInfo(IniFileName).absoluteDir().filePath(QStringLiteral("NivaraCentral.ini"));
}

TCentralSettings ParseCentralSettings(const QByteArray &Bytes)
{
    TCentralSettings settings;
    bool inCentral = false;
    for (const QByteArray &line : LinesOf(Bytes)) {
        const QByteArray section = SectionName(line);
        if (!section.isEmpty()) {
            inCentral = section == "central";
            continue;
        }
        if (!inCentral)
            continue;
        const QByteArray key = KeyOf(line);
        if (key == "station")
            settings.Station = ValueOf(line);
        else if (key == "database")
            settings.Database = ValueOf(line);
    }
    return settings;
}

QByteArray WithCentralSettings(const QByteArray &Old, const TCentralSettings &Settings)
{
    // With no old text, line ends follow the running system, CRLF on Windows.
    const bool crlf = Old.isEmpty() ? QSysInfo::kernelType() == QLatin1String("winnt") : Old.contains("\r\n");
    const QByteArray end = crlf ? "\r\n" : "\n";
    const QByteArray station = "Station=" + Settings.Station.trimmed().toUtf8();
    const QByteArray database = "Database=" + Settings.Database.trimmed().toUtf8();

    QList<QByteArray> lines = LinesOf(Old);
    qsizetype sectionAt = -1, sectionEnd = -1;
    bool stationSet = false, databaseSet = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray section = SectionName(lines[i]);
        if (!section.isEmpty()) {
            // The first header after [Central] ends it; later central sections are left as they
            // are.
            if (sectionAt >= 0 && sectionEnd < 0)
                sectionEnd = i;
            if (section == "central" && sectionAt < 0)
                sectionAt = i;
            continue;
        }
        if (sectionAt < 0 || sectionEnd >= 0)
            continue;
        const QByteArray key = KeyOf(lines[i]);
        if (key == "station" && !stationSet) {
            lines[i] = station;
            stationSet = true;
        } else if (key == "database" && !databaseSet) {
            lines[i] = database;
            databaseSet = true;
        }
    }
    if (sectionAt < 0) {
        // A blank line separates a new section from existing text unless the text already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append("[Central]");
        sectionEnd = lines.size();
    } else if (sectionEnd < 0) {
        sectionEnd = lines.size();
    }
    // New keys go right after the section's last key, before blank lines.
    qsizetype at = sectionEnd;
    // The sectionAt check keeps inserts below the header. Example: [Central], a blank line,
    // [Other] gives at 1; Database and then Station go in at 1, so the result reads [Central],
    // Station, Database, blank, [Other].
    while (at > 0 && lines[at - 1].trimmed().isEmpty() && at - 1 > sectionAt)
        --at;
    if (!databaseSet)
        lines.insert(at, database);
    if (!stationSet)
        lines.insert(at, station);

    // The byte order mark is written back only when the old file had one.
    const QByteArray bom = Old.startsWith(kBom) ? kBom : QByteArray();
    return bom + lines.join(end) + end;
}

TCentralSettings ReadCentralSettings(const QString &FileName)
{
    const std::optional<QByteArray> bytes = TRegularFileReader::ReadAll(FileName);
    // A missing file gives empty settings, which leave the link off.
    return bytes ? ParseCentralSettings(*bytes) : TCentralSettings{};
}

void WriteCentralSettings(const QString &FileName, const TCentralSettings &Settings)
{
    // A missing file starts from empty text, so the new file holds only the [Central] section and
    // its two keys.
    const QByteArray old = TRegularFileReader::ReadAll(FileName).value_or(QByteArray());
    const QByteArray bytes = WithCentralSettings(old, Settings);
    DurableFile::WriteFile(FileName, [&](const DurableFile::TWrite &Write) { Write(bytes); });
}
