#pragma once
// Completion in the label cell's editor. While the operator types, a list
// drops down with the journal's labels and the suppliers' file that contain
// what was typed. It only offers: the label changes when the operator picks
// an entry (arrow keys and Enter, or a click); Enter on what was typed keeps
// what was typed, and typing is never held up or rewritten.
//
// The list is found by TLabelCandidates, a keystroke narrowing what the one
// before found; the completer only shows it (it is given no text to match,
// and so never goes through a long list itself).

#include "app/results/LabelCandidates.h"
#include "storage/FileStamp.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCompleter;
class QLineEdit;
class TLabelMatchModel;

class TLabelCompletion : public QObject {
public:
    // JournalLabels: the journal's labels, first row first. SupplierFile: the
    // suppliers' file, read again whenever it has changed. OnProblem hears,
    // once for each state of the file, why it offers nothing (see
    // ReadSupplierFile); it may be null.
    TLabelCompletion(std::function<QStringList()> JournalLabels, std::function<QString()> SupplierFile,
                     std::function<void(const QString &)> OnProblem = nullptr, QObject *Parent = nullptr);

    // Equips an editor that has just opened on a label cell.
    void Attach(QLineEdit *Editor);
    // Reads the suppliers' file if it has changed since it was last read.
    void ReadSuppliers();

    // What the list offers now (for the tests).
    QStringList Offer();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Typed(const QString &Text);

    std::function<QStringList()> FJournalLabels;
    std::function<QString()> FSupplierFile;
    std::function<void(const QString &)> FOnProblem;
    QCompleter *FCompleter;
    TLabelMatchModel *FModel;
    QPointer<QLineEdit> FEditor;
    TLabelCandidates FCandidates;
    // The suppliers' file as last read, by its name and stamp then.
    QString FSupplierFileName;
    TFileStamp FSupplierStamp;
    bool FSuppliersRead = false;
};
