#pragma once

// What the dairy's report is asked for: a period of days, the stations and
// the suppliers to show, and the norms a delivery is judged by. Qt Core only.

#include "app/results/QualityNorms.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

struct TReportRequest {
    // The days, both included, in this computer's time zone: a delivery
    // counts when it was entered from From's midnight to the midnight after To.
    QDate From;
    QDate To;
    QStringList Stations;  // by name; empty: every station the source has
    QStringList Suppliers; // by label ("" for deliveries without one); empty: all
    TQualityNorms Norms;

    QDateTime Begin() const { return From.startOfDay(); }
    QDateTime End() const { return To.addDays(1).startOfDay(); }
};
