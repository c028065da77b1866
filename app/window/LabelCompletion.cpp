#include "app/window/LabelCompletion.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

// The entries found for what was typed, as the completer's list shows them.
class TLabelMatchModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void Show(const QStringList &Offer, const std::vector<int> &Found)
    {
        beginResetModel();
        FOffer = Offer;
        FFound = Found;
        endResetModel();
    }
    int rowCount(const QModelIndex &Parent) const override { return Parent.isValid() ? 0 : int(FFound.size()); }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= int(FFound.size()) || (Role != Qt::DisplayRole && Role != Qt::EditRole))
            return {};
        return FOffer[FFound[std::size_t(Index.row())]];
    }

private:
    QStringList FOffer;
    std::vector<int> FFound;
};

TLabelCompletion::TLabelCompletion(std::function<QStringList()> JournalLabels, std::function<QString()> SupplierFile,
                                   std::function<void(const QString &)> OnProblem, QObject *Parent)
    : QObject(Parent)
    , FJournalLabels(std::move(JournalLabels))
    , FSupplierFile(std::move(SupplierFile))
    , FOnProblem(std::move(OnProblem))
    , FCompleter(new QCompleter(this))
    , FModel(new TLabelMatchModel(this))
{
    FCompleter->setObjectName(QStringLiteral("LabelCompleter"));
    // The list shows the model as it is: the completer's own text stays
    // empty, so it matches nothing itself and selects nothing in advance.
    FCompleter->setModel(FModel);
    FCompleter->setCompletionMode(QCompleter::PopupCompletion);
    FCompleter->setMaxVisibleItems(10);
    auto *popup = new QListView;
    popup->setUniformItemSizes(true); // a list of thousands is not measured entry by entry
    FCompleter->setPopup(popup);
    // A list to choose from, never text put into the cell unasked: an entry
    // goes into the editor when it is picked, or passed over with the
    // arrow keys, as a line edit's own completer does.
    const auto take = [this](const QString &Text) {
        if (FEditor)
            FEditor->setText(Text);
    };
    connect(FCompleter, qOverload<const QString &>(&QCompleter::activated), this, take);
    connect(FCompleter, qOverload<const QString &>(&QCompleter::highlighted), this, take);
    // Installed after the completer's own filter, so it sees the keys first.
    FCompleter->popup()->installEventFilter(this);
}

bool TLabelCompletion::eventFilter(QObject *Watched, QEvent *Event)
{
    // Enter with nothing chosen in the list: the completer would only close
    // the list, and the cell would want a second Enter. It goes to the
    // editor as if there were no list, which takes the label as typed.
    if (Watched == FCompleter->popup() && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !FCompleter->popup()->currentIndex().isValid() && FCompleter->widget()) {
            FCompleter->popup()->hide();
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(FCompleter->widget(), &copy);
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TLabelCompletion::Attach(QLineEdit *Editor)
{
    ReadSuppliers();
    FCandidates.SetJournalLabels(FJournalLabels());
    // The whole offer until something is typed (the list is not shown then).
    FModel->Show(FCandidates.Offer(), FCandidates.Matching(QString()));
    FEditor = Editor;
    FCompleter->setWidget(Editor);
    connect(Editor, &QLineEdit::textEdited, this, &TLabelCompletion::Typed, Qt::UniqueConnection);
}

void TLabelCompletion::Typed(const QString &Text)
{
    if (sender() != FEditor)
        return;
    if (Text.isEmpty()) {
        FCompleter->popup()->hide();
        return;
    }
    const std::vector<int> &found = FCandidates.Matching(Text);
    FModel->Show(FCandidates.Offer(), found);
    if (found.empty())
        FCompleter->popup()->hide();
    else
        FCompleter->complete();
}

QStringList TLabelCompletion::Offer()
{
    ReadSuppliers();
    FCandidates.SetJournalLabels(FJournalLabels());
    return FCandidates.Offer();
}

void TLabelCompletion::ReadSuppliers()
{
    const QString fileName = FSupplierFile();
    const TFileStamp stamp = FileStampOf(fileName);
    if (FSuppliersRead && fileName == FSupplierFileName && stamp == FSupplierStamp)
        return;
    FSuppliersRead = true;
    FSupplierFileName = fileName;
    FSupplierStamp = stamp;
    const TSupplierFile file = ReadSupplierFile(fileName);
    FCandidates.SetSuppliers(file.Labels);
    if (!file.Problem.isEmpty() && FOnProblem)
        FOnProblem(file.Problem);
}
