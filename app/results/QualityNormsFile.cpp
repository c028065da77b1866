/*
 * Reads and writes the norms file. The bytes are decoded by SmallTextFile, each line that is not a
 * comment is parsed into a column, a relation and a bound, and the bound is merged into a
 * TQualityNorms. Problems with lines are gathered in a TMessageList, which keeps the first kListed
 * worded and counts the rest. Writing puts the header and then each set bound as a line, and hands
 * the UTF-8 bytes to DurableFile. When a line gives the same side of a column a second time, it is
 * reported and the first bound stays.
 */
#include "app/results/QualityNormsFile.h"

#include "app/texts/MessageList.h"
#include "app/texts/ProgramTexts.h"
#include "storage/DurableFile.h"
#include "storage/FileError.h"
#include "storage/SmallTextFile.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

// The file always writes a comma, whatever the desktop's separator, so that
// it reads the same on every station.
constexpr QChar kFileSeparator = u',';

// One parsed line: Lower is true for ">=" or "≥" and false for "<=" or "≤".
struct TLineBound {
    int Column = 0;
    bool Lower = false;
    double Bound = 0;
};

// Why a line is not a bound, empty when it is one.
QString ParseLine(const QString &Line, TLineBound &Bound)
{
    static const std::pair<QString, bool> relations[] = {{QStringLiteral(">="), true},
                                                         {QStringLiteral("<="), false},
                                                         {QStringLiteral("\u2265"), true},
                                                         {QStringLiteral("\u2264"), false}};
    qsizetype at = -1;
    qsizetype length = 0;
    for (const auto &[relation, lower] : relations) {
        // A relation at position 0 has no column name before it and is not taken. Of the relations
        // found, the earliest wins, e.g. at 4 with length 2 in "Жир >= 2,8".
        if (const qsizetype found = Line.indexOf(relation); found > 0 && (at < 0 || found < at)) {
            at = found;
            length = relation.size();
            Bound.Lower = lower;
        }
    }
    if (at < 0)
        return ProgramTexts::sNormsFileNoRelation();
    const QString column = Line.left(at).trimmed();
    const QString number = Line.mid(at + length).trimmed();
    Bound.Column = 0;
    // Captions are matched regardless of letter case; Column 0 stands for no match.
    for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c)
        if (ProgramTexts::sColumnCaption(c).compare(column, Qt::CaseInsensitive) == 0)
            Bound.Column = c;
    if (Bound.Column == 0)
        return ProgramTexts::sNormsFileNoColumn().arg(Abridged(column));
    // kFileSeparator is a comma, and ParseBound also accepts a point.
    const std::optional<double> value = ParseBound(number, kFileSeparator);
    if (!value)
        return ProgramTexts::sNormsFileBadNumber().arg(Abridged(number));
    Bound.Bound = *value;
    return {};
}

} // namespace

QString NormsFileName(const QString &IniFileName)
{
    // The file name is fixed, in the directory of the settings file.
    return QFileInfo(IniFileName).dir().filePath(QStringLiteral("NivaraNorms.txt"));
}

namespace {

TNormsFileContents ParseNorms(const TSmallTextFile &File, const QString &FileName)
{
    TNormsFileContents contents;
    const QString shownName = QDir::toNativeSeparators(FileName);
    TMessageList problems;
    switch (File.State) {
    // A missing file gives no norms and no problems.
    case TSmallTextFile::TState::Missing: return contents;
    case TSmallTextFile::TState::TooLarge:
        contents.Problems << ProgramTexts::sNormsFileTooLarge().arg(shownName, QString::number(kNormsFileMaxBytes));
        return contents;
    case TSmallTextFile::TState::NotText:
        contents.Problems << ProgramTexts::sNormsFileNotText().arg(shownName, QString::number(File.BadLine));
        return contents;
    case TSmallTextFile::TState::Text: break;
    }
    // Text read as Windows-1251 is still parsed, and a message is added for it.
    if (File.Encoding == TSmallTextFile::TEncoding::Windows1251)
        problems.Add(ProgramTexts::sNormsFileNotUtf8().arg(shownName));
    qsizetype number = 0;
    for (QStringView line : QStringView(File.Text).split(u'\n')) {
        // Every line is counted, comments and blanks too, so a message gives the line number an
        // editor shows.
        ++number;
        const QString trimmed = line.trimmed().toString();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        TLineBound bound;
        QString problem = ParseLine(trimmed, bound);
        // For a line that failed, Column is 0 and Norm(0) is an unset norm, so the check for a
        // second bound below finds nothing.
        TNorm norm = contents.Norms.Norm(bound.Column);
        if (problem.isEmpty() && (bound.Lower ? norm.Lower : norm.Upper))
            problem = ProgramTexts::sNormsFileTwice().arg(ProgramTexts::sColumnCaption(bound.Column));
        if (!problem.isEmpty()) {
            // Only the lines listed are worded; a long one is quoted in part.
            if (problems.Listed().size() < TMessageList::kListed)
                problems.Add(ProgramTexts::sNormsFileBadLine().arg(shownName, QString::number(number),
                                                                   Abridged(trimmed), problem));
            else
                problems.Add({});
            continue;
        }
        (bound.Lower ? norm.Lower : norm.Upper) = bound.Bound;
        contents.Norms.SetNorm(bound.Column, norm);
    }
    // Only a file read as text reaches here, so Problems is still empty and is replaced by the
    // list.
    contents.Problems = problems.Listed();
    contents.MoreProblems = problems.More();
    return contents;
}

} // namespace

TNormsFileContents ParseNormsText(const QByteArray &Bytes, const QString &FileName)
{
    return ParseNorms(SmallTextOf(Bytes), FileName);
}

TNormsFileContents ReadNormsFile(const QString &FileName)
{
    try {
        return ParseNorms(ReadSmallTextFile(FileName, kNormsFileMaxBytes), FileName);
    } catch (const EFileError &e) {
        // A file that cannot be read gives empty norms and a single message with the cause.
        TNormsFileContents contents;
        contents.Problems << ProgramTexts::sNormsFileUnreadable().arg(QDir::toNativeSeparators(FileName), e.Cause());
        return contents;
    }
}

QString NormsProblemsText(const TNormsFileContents &Contents)
{
    return TMessageList::Text(Contents.Problems, Contents.MoreProblems, QStringLiteral("\n\n"));
}

QByteArray NormsText(const TQualityNorms &Norms)
{
    // After the header come the columns in order, the lower bound before the upper, e.g. "Жир >=
    // 2,8".
    QString text = ProgramTexts::sNormsFileHeader();
    for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c) {
        const TNorm norm = Norms.Norm(c);
        if (norm.Lower)
            text += QStringLiteral("%1 >= %2\n")
                        .arg(ProgramTexts::sColumnCaption(c), FormatBound(*norm.Lower, kFileSeparator));
        if (norm.Upper)
            text += QStringLiteral("%1 <= %2\n")
                        .arg(ProgramTexts::sColumnCaption(c), FormatBound(*norm.Upper, kFileSeparator));
    }
    return text.toUtf8();
}

void WriteNormsFile(const QString &FileName, const TQualityNorms &Norms)
{
    const QByteArray bytes = NormsText(Norms);
    try {
        DurableFile::WriteFile(FileName, [&bytes](const DurableFile::TWrite &Write) { Write(bytes); });
    } catch (const EFileError &e) {
        // The file error becomes a std::runtime_error whose text is the Russian message, converted
        // by toStdString.
        throw std::runtime_error(
            ProgramTexts::sNormsFileNotWritten().arg(QDir::toNativeSeparators(FileName), e.Cause()).toStdString());
    }
}
