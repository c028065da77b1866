#pragma once

// Where the link to the central database stands, as the worker sees it and
// the status bar shows it; and the status bar's words for it.

#include "central/CentralProblem.h"

#include <QDateTime>
#include <QString>

struct TForwardingStatus {
    enum class TState {
        Off,        // no central database is set up
        Connecting, // the first connection is being made
        Sending,    // connected, records on their way
        AllSent,    // connected, the server has everything
        Problem,    // the last try failed; the worker tries again
    };
    TState State = TState::Off;
    TCentralProblem Problem = TCentralProblem::None;
    QString Detail;             // a problem's own text (server's, libpq's or the outbox's)
    bool OutboxProblem = false; // the problem is the station's outbox, not the server
    qint64 Waiting = 0;         // records the server has not confirmed
    QDateTime Oldest;           // when the oldest of them was entered or typed
    QDateTime LastConfirmed;    // when the server last confirmed records
    bool operator==(const TForwardingStatus &) const = default;
};

struct TForwardingView {
    QString Text;         // the status bar's field; empty: the field is hidden
    QString ToolTip;      // the details
    bool Warning = false; // results have waited longer than the threshold
};

// How long results may wait before the field turns red and the window asks
// for attention.
inline constexpr qint64 kForwardingWarnAfterSecs = 30 * 60;

// The field for a status at time Now.
TForwardingView ForwardingView(const TForwardingStatus &Status, const QDateTime &Now,
                               qint64 WarnAfterSecs = kForwardingWarnAfterSecs);
