/*
 * Holds the station name and central connection string in a dialog, with a check that runs off the
 * GUI thread. Check increases an attempt counter, disables the button and starts a detached thread
 * that calls FCheck with the typed connection string. The answer comes back as a queued call on
 * the application object, and ShowAnswer drops it unless it belongs to the newest attempt.
 * CheckAnswer turns an answer into the operator's text, and Checked is emitted after each answer
 * is shown.
 */
#include "app/forwarding/CentralSettingsDialog.h"

#include "app/texts/ProgramTexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

TCentralSettingsDialog::TCentralSettingsDialog(const TCentralSettings &Settings, QWidget *Parent)
    : QDialog(Parent)
    , FStation(new QLineEdit(Settings.Station, this))
    , FDatabase(new QLineEdit(Settings.Database, this))
    , FCheckButton(new QPushButton(ProgramTexts::sCentralCheck(), this))
    , FAnswer(new QLabel(this))
    , FCheck([](const QString &ConnInfo) { return CheckCentral(ConnInfo); })
{
    setObjectName(QStringLiteral("CentralSettingsDialog"));
    setWindowTitle(ProgramTexts::sCentralSettingsCaption());
    FStation->setObjectName(QStringLiteral("Station"));
    FDatabase->setObjectName(QStringLiteral("Database"));
    FCheckButton->setObjectName(QStringLiteral("CheckButton"));
    FAnswer->setObjectName(QStringLiteral("CheckAnswer"));
    FDatabase->setToolTip(ProgramTexts::sCentralDatabaseHint());
    FDatabase->setMinimumWidth(420);
    FAnswer->setWordWrap(true);
    FAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    form->addRow(ProgramTexts::sCentralStationLabel(), FStation);
    form->addRow(ProgramTexts::sCentralDatabaseLabel(), FDatabase);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(FCheckButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FCheckButton, &QPushButton::clicked, this, &TCentralSettingsDialog::Check);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FAnswer);
    layout->addWidget(buttons);
}

TCentralSettings TCentralSettingsDialog::Settings() const
{
    return {FStation->text().trimmed(), FDatabase->text().trimmed()};
}

QString TCentralSettingsDialog::CheckText() const
{
    return FAnswer->text();
}

void TCentralSettingsDialog::Check()
{
    // Check is public, so it can run while an earlier check is still out; for example, with
    // attempts 1 and 2 both running, FAttempt is 2 and attempt 1's late answer is dropped.
    const quint64 attempt = ++FAttempt;
    FAnswer->setText(ProgramTexts::sCentralChecking());
    FCheckButton->setEnabled(false);
    // The thread outlives a dialog closed meanwhile: its answer then goes nowhere.
    QPointer<TCentralSettingsDialog> self(this);
    // The lambda captures copies of the check and the trimmed connection string, so the thread
    // never touches the dialog's widgets or members.
    std::thread([self, attempt, check = FCheck, conninfo = Settings().Database] {
        const TCentralCheck answer = check(conninfo);
        // Posted to qApp rather than to the dialog, so the call lands on the main thread even
        // after the dialog is gone; the QPointer is then null and the answer is discarded there.
        QMetaObject::invokeMethod(
            qApp,
            [self, attempt, answer] {
                if (self)
                    self->ShowAnswer(answer, attempt);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TCentralSettingsDialog::ShowAnswer(const TCentralCheck &Answer, quint64 Attempt)
{
    // A stale answer changes nothing; the newer attempt's "checking" text and disabled button stay
    // until its own answer arrives.
    if (Attempt != FAttempt)
        return;
    FCheckButton->setEnabled(true);
    // The station name is read when the answer arrives, so it is compared with what is typed at
    // that moment, not when the check began.
    FAnswer->setText(CheckAnswer(Answer, Settings().Station));
    emit Checked();
}

QString TCentralSettingsDialog::CheckAnswer(const TCentralCheck &Answer, const QString &StationName)
{
    if (Answer.Problem != TCentralProblem::None) {
        const QString detail = Answer.Message.trimmed();
        const QString text = ProgramTexts::sCentralProblem(Answer.Problem);
        // The problem's text comes first, then the trimmed message on its own line; an empty
        // message adds nothing.
        return detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
    }
    QString text = ProgramTexts::sCentralWorks().arg(Answer.Station.Name) + QLatin1Char(' ') +
                   ProgramTexts::sCentralSchemaVersion().arg(Answer.SchemaVersion);
    // If the operator typed "A" and the server reports "B", a second line names both; an empty
    // typed name never warns.
    if (!StationName.isEmpty() && StationName != Answer.Station.Name)
        text += QLatin1Char('\n') + ProgramTexts::sCentralOtherStationName().arg(Answer.Station.Name, StationName);
    return text;
}
