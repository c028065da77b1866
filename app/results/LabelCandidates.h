#pragma once
// What the label cell offers while the operator types: the labels already in
// the journal, newest first, then the station's list of suppliers, a plain
// text file beside the settings with one label per line, kept in any editor.
// Qt Core only.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The suppliers' file beside the settings file IniFileName.
QString SupplierListFileName(const QString &IniFileName);

// Far more than any station's suppliers (100,000 names take some 6 MB);
// a larger file is something else.
inline constexpr qint64 kSupplierFileMaxBytes = 32 * 1024 * 1024;

// The labels of a suppliers' file: UTF-8 (with or without its byte-order
// mark, as today's editors write it), UTF-16 with its mark, or else
// Windows-1251 (as older ones do); any line ending; blanks around a label
// dropped, empty lines skipped. A label the journal's code page cannot hold
// is left out: picked, it would be saved with question marks. Bytes that
// are plainly not text (see SmallTextFile) give no labels.
QStringList ReadSupplierList(const QByteArray &Bytes);

struct TSupplierFile {
    QStringList Labels;
    // Why the file gives no labels, for the operator; empty when it is read
    // or there is none. A file that cannot be read is not said: the label
    // is typed as ever.
    QString Problem;
};
TSupplierFile ReadSupplierFile(const QString &FileName);

// The offer: the journal's labels from the last row up, then the suppliers
// in the file's order; each label once, letter case aside.
QStringList LabelCandidates(const QStringList &JournalLabels, const QStringList &Suppliers);

// The same offer kept ready while the operator types, and the entries that
// hold what was typed. The suppliers' part is prepared once per file, and
// each keystroke looks only at the entries the keystroke before left when
// the text still holds what it held then (typing on narrows the list, and
// a backspace goes back to what was found before), so that a long list of
// suppliers costs little per key.
class TLabelCandidates {
public:
    void SetSuppliers(const QStringList &Suppliers);
    void SetJournalLabels(const QStringList &JournalLabels);
    const QStringList &Offer() const { return FOffer; }
    // The entries of Offer() that contain Typed, letter case aside, by
    // their index there, in its order.
    const std::vector<int> &Matching(const QString &Typed);

private:
    // Each label once, by its key (trimmed, case folded); the first wins.
    static void AddUnique(const QString &Label, QStringList &Labels, std::vector<QString> &Keys,
                          QHash<QString, int> &Seen);

    QStringList FSuppliers;
    std::vector<QString> FSupplierKeys;
    QHash<QString, int> FSupplierIndex; // key -> index in FSuppliers
    QStringList FOffer;
    std::vector<QString> FKeys; // of FOffer
    // What each of the last keystrokes found; every step's text holds the
    // text of the step before it.
    struct TStep {
        QString Key;
        std::vector<int> Found;
    };
    std::vector<TStep> FSteps;
};
