#pragma once

// The norms file "NivaraNorms.txt" beside the settings file (never inside
// Nivara.Ini, which keeps the original program's three settings): UTF-8
// text that a person can read and edit, a comment header, then one bound a
// line:
//
//     Жир >= 2,8
//     Т.замерзания <= -0,52
//
// the column by its caption, ">=" (not below) or "<=" (not above; "≥" and
// "≤" read too), a number with a comma or a point. Lines starting with '#'
// or ';' and empty lines are comments. Reading is tolerant: a line not
// understood is left out with a message in Russian, and every other line
// still counts. Written durably (DurableFile), so a failure leaves the
// previous file as it was. A file that is no UTF-8 is read as Windows-1251,
// and said; one that is no text at all, or far too large, is not used.
// Qt Core only.

#include "app/results/QualityNorms.h"

#include <QString>
#include <QStringList>

struct TNormsFileContents {
    TQualityNorms Norms;
    // One message per line left out, or for a file that could not be read or
    // is no norms file at all: the first few (TMessageList), and how many
    // more there are.
    QStringList Problems;
    qsizetype MoreProblems = 0;
};

// A norms file holds a few dozen lines; one of this size is something else.
inline constexpr qint64 kNormsFileMaxBytes = 256 * 1024;

// The norms file beside the settings file IniFileName.
QString NormsFileName(const QString &IniFileName);

// What a file's text says; FileName goes into the messages.
TNormsFileContents ParseNormsText(const QByteArray &Bytes, const QString &FileName);
// A missing file: no norms, no problems. A file that is too large or not
// text (see SmallTextFile) gives no norms and says so.
TNormsFileContents ReadNormsFile(const QString &FileName);
// The problems as one message: the listed ones, then how many more.
QString NormsProblemsText(const TNormsFileContents &Contents);

// The file's text for the norms, bounds written with a comma.
QByteArray NormsText(const TQualityNorms &Norms);
// Writes the file durably. Throws std::runtime_error with the Russian
// message (sNormsFileNotWritten) when it cannot.
void WriteNormsFile(const QString &FileName, const TQualityNorms &Norms);
