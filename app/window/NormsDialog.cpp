/*
 * Builds the norms dialog, with one pair of bound fields per value column, a group that puts in
 * the raw-milk set, a hidden problem line and the buttons, and then fills the fields from the
 * norms it is given. Fill writes bounds into the fields, Problem checks them, Norms turns them
 * into norms only when Problem finds nothing, and accept closes the dialog only when the fields
 * read.
 */
#include "app/window/NormsDialog.h"

#include "app/texts/ProgramTexts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNormsDialog::TNormsDialog(const TQualityNorms &Norms, QChar Separator, QWidget *Parent)
    : QDialog(Parent), FSeparator(Separator)
{
    setObjectName(QStringLiteral("NormsDialog"));
    setWindowTitle(ProgramTexts::sNormsCaption());
    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(ProgramTexts::sNormsIntro(), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(ProgramTexts::sNormsColumn(), this), 0, 0);
    grid->addWidget(new QLabel(ProgramTexts::sNormsLower(), this), 0, 1);
    grid->addWidget(new QLabel(ProgramTexts::sNormsUpper(), this), 0, 2);
    for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c) {
        // Grid row 0 holds the column headings, so the first value column goes on row 1.
        const int row = c - TQualityNorms::FirstValueColumn + 1;
        auto *caption = new QLabel(ProgramTexts::sColumnCaption(c), this);
        // The arrays are indexed by column number itself; slots below FirstValueColumn stay null,
        // and every loop starts at FirstValueColumn.
        FLower[size_t(c)] = new QLineEdit(this);
        FUpper[size_t(c)] = new QLineEdit(this);
        FLower[size_t(c)]->setObjectName(QStringLiteral("Lower%1").arg(c));
        FUpper[size_t(c)]->setObjectName(QStringLiteral("Upper%1").arg(c));
        // The caption's mnemonic moves the focus to the lower bound field.
        caption->setBuddy(FLower[size_t(c)]);
        grid->addWidget(caption, row, 0);
        grid->addWidget(FLower[size_t(c)], row, 1);
        grid->addWidget(FUpper[size_t(c)], row, 2);
    }
    layout->addLayout(grid);

    auto *set = new QGroupBox(this);
    auto *setLayout = new QVBoxLayout(set);
    auto *setName = new QLabel(ProgramTexts::sRawCowMilkSet(), set);
    setName->setWordWrap(true);
    setLayout->addWidget(setName);
    ApplySetButton = new QPushButton(ProgramTexts::sNormsApplySet(), set);
    ApplySetButton->setObjectName(QStringLiteral("ApplySet"));
    // So that the button does not become the default and take the Enter key.
    ApplySetButton->setAutoDefault(false);
    setLayout->addWidget(ApplySetButton, 0, Qt::AlignLeft);
    layout->addWidget(set);
    // The set replaces the bounds of its columns and leaves the others.
    connect(ApplySetButton, &QPushButton::clicked, this, [this] {
        const TQualityNorms raw = RawCowMilkNorms();
        for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c) {
            const TNorm norm = raw.Norm(c);
            // A column that the set leaves unset keeps whatever the operator typed in it.
            if (!norm.IsSet())
                continue;
            // For a column the set covers, an open side of its norm clears that field.
            FLower[size_t(c)]->setText(norm.Lower ? FormatBound(*norm.Lower, FSeparator) : QString());
            FUpper[size_t(c)]->setText(norm.Upper ? FormatBound(*norm.Upper, FSeparator) : QString());
        }
    });

    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("Problem"));
    ProblemLabel->setStyleSheet(QStringLiteral("color: #B00000"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->hide();
    layout->addWidget(ProblemLabel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ClearButton = buttons->addButton(ProgramTexts::sNormsClear(), QDialogButtonBox::ResetRole);
    ClearButton->setAutoDefault(false);
    // Fill with empty norms empties every field, so nothing is set until OK.
    connect(ClearButton, &QPushButton::clicked, this, [this] { Fill({}); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TNormsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TNormsDialog::reject);
    layout->addWidget(buttons);

    Fill(Norms);
}

void TNormsDialog::Fill(const TQualityNorms &Norms)
{
    for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c) {
        const TNorm norm = Norms.Norm(c);
        FLower[size_t(c)]->setText(norm.Lower ? FormatBound(*norm.Lower, FSeparator) : QString());
        FUpper[size_t(c)]->setText(norm.Upper ? FormatBound(*norm.Upper, FSeparator) : QString());
    }
}

QString TNormsDialog::Problem() const
{
    for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c) {
        for (const QLineEdit *edit : {FLower[size_t(c)], FUpper[size_t(c)]}) {
            const QString text = edit->text().trimmed();
            // The first field that does not read, in column order and lower before upper, is
            // reported together with its column caption and its text.
            if (!text.isEmpty() && !ParseBound(text, FSeparator))
                return ProgramTexts::sNormsBadBound().arg(ProgramTexts::sColumnCaption(c), text);
        }
        const std::optional<double> lower = ParseBound(FLower[size_t(c)]->text(), FSeparator);
        const std::optional<double> upper = ParseBound(FUpper[size_t(c)]->text(), FSeparator);
        // The order is checked only when both bounds read; for example, a lower bound of 5 and an
        // upper bound of 3 give the lower-above-upper message.
        if (lower && upper && *lower > *upper)
            return ProgramTexts::sNormsLowerAboveUpper().arg(ProgramTexts::sColumnCaption(c));
    }
    return {};
}

std::optional<TQualityNorms> TNormsDialog::Norms() const
{
    // No partly read norms reach the caller: a single bad field refuses them all.
    if (!Problem().isEmpty())
        return std::nullopt;
    TQualityNorms norms;
    for (int c = TQualityNorms::FirstValueColumn; c <= TQualityNorms::LastValueColumn; ++c)
        norms.SetNorm(
            c, {ParseBound(FLower[size_t(c)]->text(), FSeparator), ParseBound(FUpper[size_t(c)]->text(), FSeparator)});
    return norms;
}

void TNormsDialog::accept()
{
    const QString problem = Problem();
    ProblemLabel->setText(problem);
    // The message shows when a field does not read and hides once all of them do; on a problem the
    // dialog stays open.
    ProblemLabel->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        QDialog::accept();
}
