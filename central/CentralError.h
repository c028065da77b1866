#pragma once

// A failure at the central database: which problem it is, with the text of
// whoever noticed it (the server's message, or libpq's), shown as it is.

#include "central/CentralProblem.h"

#include <QString>

#include <stdexcept>

class ECentral : public std::runtime_error {
public:
    ECentral(TCentralProblem Problem, const QString &Message, const QString &SqlState = {})
        : std::runtime_error(Message.toStdString()), FProblem(Problem), FMessage(Message), FSqlState(SqlState)
    {
    }

    TCentralProblem Problem() const { return FProblem; }
    const QString &Message() const { return FMessage; }
    // The server's five-character error code; empty when the server said nothing.
    const QString &SqlState() const { return FSqlState; }

private:
    TCentralProblem FProblem;
    QString FMessage;
    QString FSqlState;
};

// The problem a server's error code stands for.
TCentralProblem CentralProblemOfSqlState(const QString &SqlState);
