#pragma once

// The dialog the station is set up for the central database in ("Сервис"
// menu): the station's name and the connection string, and a check that
// says in the operator's words what is wrong (server not reachable, wrong
// password, certificate not trusted, schema too old, role not a station).
// The check runs on a thread of its own, so the window never waits for a
// server that does not answer.

#include "app/forwarding/CentralSettings.h"
#include "central/CentralCheck.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TCentralSettingsDialog : public QDialog {
    Q_OBJECT
public:
    using TCheck = std::function<TCentralCheck(const QString &ConnInfo)>;

    explicit TCentralSettingsDialog(const TCentralSettings &Settings, QWidget *Parent = nullptr);

    TCentralSettings Settings() const;
    // What the check button asks; by default the central database itself.
    void SetCheck(TCheck Check) { FCheck = std::move(Check); }
    // The check's last answer as shown.
    QString CheckText() const;
    // Starts the check, as the button does.
    void Check();

    // The operator's words for a check's answer, for the settings as typed.
    static QString CheckAnswer(const TCentralCheck &Answer, const QString &StationName);

signals:
    void Checked();

private:
    void ShowAnswer(const TCentralCheck &Answer, quint64 Attempt);

    QLineEdit *FStation;
    QLineEdit *FDatabase;
    QPushButton *FCheckButton;
    QLabel *FAnswer;
    TCheck FCheck;
    quint64 FAttempt = 0; // a later check's answer wins over an earlier one's
};
