/*
 * Reads and rewrites settings files in the profile format of [section] headers, key=value lines
 * and ';' comments. ProfileDocument splits the bytes into lines that each keep their own line end,
 * so a rewrite changes only the line holding the changed key and leaves every other byte as it
 * was. The ProfileFile functions read the whole file anew on each call; writing checks the names
 * and value, changes the document and writes it back through DurableFile, and every failure of a
 * write becomes an EIniFileException. Names match without regard to case.
 */
#include "app/settings/ProfileFile.h"

#include "storage/Cp1251.h"
#include "storage/DurableFile.h"
#include "storage/FileError.h"
#include "storage/RegularFile.h"

namespace {

// The framework's text, and the cause behind a colon when there is one.
QString unableToWrite(const QString &path, const QString &cause)
{
    const QString text = QStringLiteral("Unable to write to %1").arg(path);
    return cause.isEmpty() ? text : text + QStringLiteral(": ") + cause;
}

} // namespace

// Keeps the path, the cause and, when the value itself was at fault, the refused value, while
// what() carries the combined text.
EIniFileException::EIniFileException(const QString &path, const QString &cause, std::optional<QString> refusedValue)
    : std::runtime_error(unableToWrite(path, cause).toStdString())
    , FPath(path)
    , FCause(cause)
    , FRefusedValue(std::move(refusedValue))
{
}

namespace {

// Profile files are 8-bit text in the Windows ANSI code page of the
// program's Russian texts, Windows-1251: bytes are read one character each,
// and a name or value that the code page cannot hold is refused. A file that
// begins with a UTF-8 byte-order mark (some editors write one) is UTF-8 text
// and stays so.

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool isBlank(char c)
{
    // A carriage return counts as a blank, so one left in a line's text, as in a last line ending
    // in "\r" with no "\n", is trimmed away.
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

QString decode(QByteArrayView bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : Cp1251::Decode(bytes);
}

std::optional<QByteArray> encode(QStringView text, bool utf8)
{
    return utf8 ? std::optional(text.toUtf8()) : Cp1251::EncodeStrict(text);
}

bool sameName(QByteArrayView stored, QStringView wanted, bool utf8)
{
    // Names are compared as decoded text ignoring case, so a header "[Main]" answers a request for
    // "main".
    return QString::compare(decode(stored, utf8), wanted, Qt::CaseInsensitive) == 0;
}

// The name of a section header line, or nothing for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    if (!text.startsWith('['))
        return std::nullopt;
    QByteArrayView name = text.sliced(1);
    // A header without ']' still counts, its name running to the line's end; anything after ']' is
    // ignored.
    const qsizetype close = name.indexOf(']');
    if (close >= 0)
        name = name.first(close);
    return trimmed(name);
}

struct KeyValue {
    QByteArrayView key;
    qsizetype valueStart; // offset of the value's first non-blank byte
};

std::optional<KeyValue> keyValue(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    // Comment and header lines never hold keys, even when they contain '='.
    if (text.startsWith(';') || text.startsWith('['))
        return std::nullopt;
    // The untrimmed line is searched, so valueStart is an offset into the stored line, which
    // findKey slices directly.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    qsizetype valueStart = eq + 1;
    while (valueStart < line.size() && isBlank(line[valueStart]))
        ++valueStart;
    return KeyValue{trimmed(line.first(eq)), valueStart};
}

QString valueFromRaw(QByteArrayView raw, bool utf8)
{
    QByteArrayView value = trimmed(raw);
    // Only a matching pair is stripped: 'a' reads as a, while a value opened with ' and closed
    // with " stays as written.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    // Longer values are cut to kProfileMaxValueLength characters after decoding.
    return decode(value, utf8).left(kProfileMaxValueLength);
}

// A value that reading would change (blanks at either end, an enclosing pair
// of quotes) is stored in double quotes, so that it reads back unchanged.
QByteArray rawFromValue(QByteArrayView value)
{
    // For example " a" is stored as "" a"", and a value "x" with its own quotes is stored with a
    // second pair, which reading strips back to "x".
    const bool needsQuotes =
        !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()) ||
                             (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    if (!needsQuotes)
        return value.toByteArray();
    return '"' + value.toByteArray() + '"';
}

QString partName(ProfilePart part)
{
    switch (part) {
    case ProfilePart::Section: return QStringLiteral("section name");
    case ProfilePart::Key: return QStringLiteral("key name");
    case ProfilePart::Value: return QStringLiteral("value");
    }
    return {};
}

struct FileBytes {
    std::optional<QByteArray> bytes; // nothing when the file is missing or unreadable
    QString problem;                 // why an existing file cannot be read
};

// The whole file. Only a regular file is read: a device could give bytes
// without end, a pipe could block the program.
FileBytes readFile(const QString &path)
{
    try {
        return {TRegularFileReader::ReadAll(path), {}};
    } catch (const EFileError &e) {
        // Only a thrown EFileError sets problem, and bytes stays empty then.
        return {std::nullopt, e.Cause()};
    }
}

} // namespace

ProfileValueFault ProfileValueFaultOf(QStringView value)
{
    // The first failing check is the one reported, so a long value with a line break reports
    // LineBreak.
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0)))
        return ProfileValueFault::LineBreak;
    if (!Cp1251::EncodeStrict(value))
        return ProfileValueFault::NotInWindows1251;
    // Length is counted in UTF-16 code units, the same unit valueFromRaw cuts at.
    if (value.size() > kProfileMaxValueLength)
        return ProfileValueFault::TooLong;
    return ProfileValueFault::None;
}

QString ProfileValueProblem(ProfilePart part, QStringView text)
{
    const QString what = partName(part);
    switch (ProfileValueFaultOf(text)) {
    case ProfileValueFault::LineBreak:
        return QStringLiteral("the %1 contains a line break or a NUL character").arg(what);
    case ProfileValueFault::NotInWindows1251:
        return QStringLiteral("the %1 \"%2\" has characters that Windows-1251 cannot hold").arg(what, text);
    case ProfileValueFault::TooLong:
        // Length limits values only; a long section or key name falls through to the name checks
        // below.
        if (part == ProfilePart::Value)
            return QStringLiteral("the value is longer than %1 characters").arg(kProfileMaxValueLength);
        break;
    case ProfileValueFault::None: break;
    }
    if (part == ProfilePart::Value)
        return {};
    if (text.isEmpty())
        return QStringLiteral("the %1 is empty").arg(what);
    // Blanks at the ends would be trimmed away on reading, so such a name could never be found
    // again.
    if (text.trimmed() != text)
        return QStringLiteral("the %1 \"%2\" has blanks at its ends").arg(what, text);
    if (part == ProfilePart::Section && text.contains(u']'))
        return QStringLiteral("the section name \"%1\" contains \"]\"").arg(text);
    // A key containing '=' would split at the wrong place, and one starting with '[' or ';' would
    // read back as a header or a comment.
    if (part == ProfilePart::Key && (text.contains(u'=') || text.startsWith(u'[') || text.startsWith(u';')))
        return QStringLiteral("the key name \"%1\" cannot stand in a key line").arg(text);
    return {};
}

// A leading UTF-8 byte-order mark switches the whole document to UTF-8 and is kept out of the
// lines; toBytes puts it back.
ProfileDocument::ProfileDocument(const QByteArray &bytes) : FUtf8(bytes.startsWith(kUtf8Bom))
{
    qsizetype start = FUtf8 ? kUtf8Bom.size() : 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            // A last line without "\n" gets an empty end, so toBytes writes the file back without
            // adding one.
            FLines.push_back({bytes.sliced(start), {}});
            break;
        }
        qsizetype textEnd = newline;
        // "a\r\n" gives text "a" and end "\r\n"; a bare "\n" gives end "\n", so each line keeps
        // its own convention.
        if (textEnd > start && bytes[textEnd - 1] == '\r')
            --textEnd;
        FLines.push_back({bytes.sliced(start, textEnd - start), bytes.sliced(textEnd, newline + 1 - textEnd)});
        start = newline + 1;
    }
}

std::optional<ProfileDocument::SectionRange> ProfileDocument::findSection(QStringView section) const
{
    const auto count = static_cast<qsizetype>(FLines.size());
    for (qsizetype i = 0; i < count; ++i) {
        const auto name = sectionName(FLines[i].text);
        if (!name || !sameName(*name, section, FUtf8))
            continue;
        // The section runs to the next header line or the file's end; only the first section with
        // the name is used, so keys under a later duplicate header are never seen.
        qsizetype end = i + 1;
        while (end < count && !sectionName(FLines[end].text))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<ProfileDocument::KeyLine> ProfileDocument::findKey(const SectionRange &range, QStringView key) const
{
    // The first matching key wins; later duplicates in the section are neither read nor changed.
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const QByteArray &text = FLines[i].text;
        const auto pair = keyValue(text);
        if (pair && sameName(pair->key, key, FUtf8))
            return KeyLine{i, text.sliced(pair->valueStart)};
    }
    return std::nullopt;
}

std::optional<QString> ProfileDocument::value(QStringView section, QStringView key) const
{
    const auto range = findSection(section);
    if (!range)
        return std::nullopt;
    const auto line = findKey(*range, key);
    if (!line)
        return std::nullopt;
    return valueFromRaw(line->rawValue, FUtf8);
}

QByteArray ProfileDocument::lineEndForNewLines() const
{
    // The file's first line end decides, so new lines match a file written with "\n" alone; an
    // empty file, or one whose lines have no ends, gets "\r\n".
    for (const Line &line : FLines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

bool ProfileDocument::setValue(QStringView section, QStringView key, const QString &value)
{
    // All three are checked before anything changes, so an invalid_argument leaves the document
    // untouched.
    for (const auto &[part, text] : {std::pair{ProfilePart::Section, section}, std::pair{ProfilePart::Key, key},
                                     std::pair{ProfilePart::Value, QStringView(value)}}) {
        const QString problem = ProfileValueProblem(part, text);
        if (!problem.isEmpty())
            throw std::invalid_argument(problem.toStdString());
    }
    // The checks above refused anything Windows-1251 cannot hold, so encode gives bytes here in
    // either encoding.
    const QByteArray rawValue = rawFromValue(*encode(value, FUtf8));
    const QByteArray lineEnd = lineEndForNewLines();

    const auto range = findSection(section);
    if (range) {
        if (const auto found = findKey(*range, key)) {
            // A value that already reads back equal leaves the document as it is and returns
            // false, so the caller can skip the write.
            if (valueFromRaw(found->rawValue, FUtf8) == value)
                return false;
            QByteArray &text = FLines[found->index].text;
            // Only the bytes from the value's first non-blank byte on are replaced, keeping the
            // key, its spacing around '=' and the line end.
            text = text.first(text.size() - found->rawValue.size()) + rawValue;
            return true;
        }
    }

    const QByteArray keyLine = *encode(key, FUtf8) + '=' + rawValue;
    // With no such section, a new header and the key are appended at the file's end.
    qsizetype insertAt = static_cast<qsizetype>(FLines.size());
    if (range) {
        insertAt = range->header + 1;
        // A new key goes after the section's last non-blank line, so blank lines before the next
        // header stay between the sections; an all-blank section gets it right after its header.
        for (qsizetype i = range->end - 1; i > range->header; --i) {
            if (!trimmed(FLines[i].text).isEmpty()) {
                insertAt = i + 1;
                break;
            }
        }
    }
    // The line before the new ones may be the file's last, without a line end.
    if (insertAt > 0 && FLines[insertAt - 1].end.isEmpty())
        FLines[insertAt - 1].end = lineEnd;

    std::vector<Line> added;
    if (!range)
        added.push_back({'[' + *encode(section, FUtf8) + ']', lineEnd});
    added.push_back({keyLine, lineEnd});
    FLines.insert(FLines.begin() + insertAt, added.begin(), added.end());
    return true;
}

QByteArray ProfileDocument::toBytes() const
{
    QByteArray bytes = FUtf8 ? kUtf8Bom : QByteArray();
    for (const Line &line : FLines)
        bytes += line.text + line.end;
    return bytes;
}

namespace ProfileFile {

std::optional<QString> ReadValue(const QString &path, QStringView section, QStringView key)
{
    const FileBytes file = readFile(path);
    if (!file.bytes)
        return std::nullopt;
    // A missing or unreadable file reads as no value, so the caller's default applies.
    return ProfileDocument(*file.bytes).value(section, key);
}

QString ReadProblem(const QString &path)
{
    return readFile(path).problem;
}

void WriteValue(const QString &path, QStringView section, QStringView key, const QString &value)
{
    const FileBytes old = readFile(path);
    // A file that exists but cannot be read is never written: the document would start empty and
    // the rewrite would drop its other settings.
    if (!old.problem.isEmpty())
        throw EIniFileException(path, old.problem);
    const bool existed = old.bytes.has_value();

    ProfileDocument document(old.bytes.value_or(QByteArray()));
    try {
        // No change to an existing file means no write at all.
        if (!document.setValue(section, key, value) && existed)
            return;
    } catch (const std::invalid_argument &problem) {
        std::optional<QString> refused;
        // Only a value that is itself at fault is passed on; a bad section or key name leaves
        // refused empty.
        if (ProfileValueFaultOf(value) != ProfileValueFault::None)
            refused = value;
        throw EIniFileException(path, QString::fromUtf8(problem.what()), refused);
    }

    const QByteArray bytes = document.toBytes();
    try {
        // The whole new text goes out in a single write call.
        DurableFile::WriteFile(path, [&bytes](const DurableFile::TWrite &write) { write(bytes); });
    } catch (const EFileError &e) {
        throw EIniFileException(path, e.Cause());
    }
}

} // namespace ProfileFile
