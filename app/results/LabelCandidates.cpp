/*
 * Builds the list of labels the label cell offers and narrows it while the operator types.
 * Supplier labels come from a small text file, one per line, and a line is kept only when
 * Cp1251::EncodeStrict accepts it. TLabelCandidates merges the journal's labels, newest first,
 * with the suppliers the journal has not named, and drops duplicates by a trimmed, case-folded
 * key. SetSuppliers has to come before SetJournalLabels, because the latter finds suppliers
 * through the index the former builds. Both clear the keystroke history that Matching uses to
 * search only the entries the previous keystroke left.
 */
#include "app/results/LabelCandidates.h"

#include "app/texts/ProgramTexts.h"
#include "storage/Cp1251.h"
#include "storage/FileError.h"
#include "storage/SmallTextFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Keystrokes whose findings are kept for a backspace.
constexpr std::size_t kKeptSteps = 32;

// Lines are split on '\n' alone; the '\r' of a CRLF ending goes with trimmed().
QStringList LabelsOf(const QString &Text)
{
    QStringList labels;
    for (QStringView line : QStringView(Text).split(u'\n')) {
        const QString label = line.trimmed().toString();
        if (!label.isEmpty() && Cp1251::EncodeStrict(label))
            labels << label;
    }
    return labels;
}

} // namespace

QString SupplierListFileName(const QString &IniFileName)
{
    return QFileInfo(IniFileName).dir().filePath(QStringLiteral("Поставщики.txt"));
}

QStringList ReadSupplierList(const QByteArray &Bytes)
{
    const TSmallTextFile file = SmallTextOf(Bytes);
    // Any state but Text gives an empty list, without saying why.
    return file.State == TSmallTextFile::TState::Text ? LabelsOf(file.Text) : QStringList();
}

TSupplierFile ReadSupplierFile(const QString &FileName)
{
    TSupplierFile supplier;
    TSmallTextFile file;
    try {
        file = ReadSmallTextFile(FileName, kSupplierFileMaxBytes);
    } catch (const EFileError &) {
        return supplier;
    }
    const QString shownName = QDir::toNativeSeparators(FileName);
    switch (file.State) {
    // A missing file gives neither labels nor a problem.
    case TSmallTextFile::TState::Missing: break;
    case TSmallTextFile::TState::Text: supplier.Labels = LabelsOf(file.Text); break;
    case TSmallTextFile::TState::TooLarge:
        supplier.Problem =
            ProgramTexts::sSuppliersFileTooLarge().arg(shownName, QString::number(kSupplierFileMaxBytes));
        break;
    case TSmallTextFile::TState::NotText:
        supplier.Problem = ProgramTexts::sSuppliersFileNotText().arg(shownName, QString::number(file.BadLine));
        break;
    }
    return supplier;
}

// A temporary TLabelCandidates, given its suppliers first so that SetJournalLabels can find them
// in the index.
QStringList LabelCandidates(const QStringList &JournalLabels, const QStringList &Suppliers)
{
    TLabelCandidates candidates;
    candidates.SetSuppliers(Suppliers);
    candidates.SetJournalLabels(JournalLabels);
    return candidates.Offer();
}

void TLabelCandidates::AddUnique(const QString &Label, QStringList &Labels, std::vector<QString> &Keys,
                                 QHash<QString, int> &Seen)
{
    const QString trimmed = Label.trimmed();
    if (trimmed.isEmpty())
        return;
    // The key is taken from the trimmed text, so " Иванов" and "иванов" collide, and the first is
    // kept as it was trimmed.
    QString key = trimmed.toCaseFolded();
    if (Seen.contains(key))
        return;
    // Seen maps each key to its index in Labels; for suppliers this map is FSupplierIndex, which
    // SetJournalLabels looks names up in.
    Seen.insert(key, int(Labels.size()));
    Labels << trimmed;
    Keys.push_back(std::move(key));
}

void TLabelCandidates::SetSuppliers(const QStringList &Suppliers)
{
    FSuppliers.clear();
    FSupplierKeys.clear();
    FSupplierIndex.clear();
    FSupplierKeys.reserve(std::size_t(Suppliers.size()));
    FSupplierIndex.reserve(Suppliers.size());
    for (const QString &label : Suppliers)
        AddUnique(label, FSuppliers, FSupplierKeys, FSupplierIndex);
    // Until journal labels are set, the offer holds the suppliers alone.
    FOffer = FSuppliers;
    FKeys = FSupplierKeys;
    FSteps.clear();
}

void TLabelCandidates::SetJournalLabels(const QStringList &JournalLabels)
{
    FOffer.clear();
    FKeys.clear();
    FSteps.clear();
    QHash<QString, int> seen;
    // Walking from the last row up puts the newest labels first and keeps the newest spelling of a
    // duplicate.
    for (auto it = JournalLabels.crbegin(); it != JournalLabels.crend(); ++it)
        AddUnique(*it, FOffer, FKeys, seen);
    // The suppliers the journal has already named are offered there; the
    // others follow, each looked up once by a journal label, not the other
    // way round.
    std::vector<bool> named(std::size_t(FSuppliers.size()), false);
    for (const QString &key : FKeys)
        if (const auto it = FSupplierIndex.constFind(key); it != FSupplierIndex.constEnd())
            named[std::size_t(*it)] = true;
    FOffer.reserve(FOffer.size() + FSuppliers.size());
    FKeys.reserve(FKeys.size() + FSupplierKeys.size());
    // Suppliers the journal has not named follow in the file's order, each with its key, so FKeys
    // stays parallel to FOffer.
    for (qsizetype i = 0; i < FSuppliers.size(); ++i) {
        if (!named[std::size_t(i)]) {
            FOffer << FSuppliers[i];
            FKeys.push_back(FSupplierKeys[std::size_t(i)]);
        }
    }
}

const std::vector<int> &TLabelCandidates::Matching(const QString &Typed)
{
    const QString key = Typed.toCaseFolded();
    // A step whose key the new text does not contain cannot narrow it. After a backspace from
    // "abc" to "ab", the "abc" step goes and the "ab" step is returned as it is.
    while (!FSteps.empty() && !key.contains(FSteps.back().Key))
        FSteps.pop_back();
    if (!FSteps.empty() && FSteps.back().Key == key)
        return FSteps.back().Found;
    TStep step{key, {}};
    const auto holds = [this, &key](int i) { return QStringView(FKeys[std::size_t(i)]).contains(key); };
    if (FSteps.empty()) {
        for (int i = 0; i < int(FKeys.size()); ++i)
            if (holds(i))
                step.Found.push_back(i);
    } else {
        // The new key contains the last step's key, so any entry holding the new key is already
        // among that step's finds.
        for (const int i : FSteps.back().Found)
            if (holds(i))
                step.Found.push_back(i);
    }
    // The oldest step is dropped at kKeptSteps; the steps left still narrow correctly, and with
    // none left the search scans every entry.
    if (FSteps.size() == kKeptSteps)
        FSteps.erase(FSteps.begin());
    FSteps.push_back(std::move(step));
    // The reference points into FSteps and holds only until the next call to Matching,
    // SetSuppliers or SetJournalLabels.
    return FSteps.back().Found;
}
