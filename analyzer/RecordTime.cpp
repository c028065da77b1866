/*
 * Converts between QDateTime and record time, which counts days since 30 December 1899 with the
 * time of day as the fraction.
 */
#include "analyzer/RecordTime.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

const QDate &Epoch()
{
    static const QDate Day(1899, 12, 30);
    return Day;
}

} // namespace

double RecordTimeFromDateTime(const QDateTime &When)
{
    return double(Epoch().daysTo(When.date())) + When.time().msecsSinceStartOfDay() / double(kMsPerDay);
}

QDateTime DateTimeFromRecordTime(double RecordTime)
{
    double days = std::trunc(RecordTime);
    qint64 ms = std::llround(std::fabs(RecordTime - days) * double(kMsPerDay));
    // Rounding can reach a whole day (a fraction of 0.99999999999 gives 86,400,000 ms), so that
    // day is carried over.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += 1;
    }
    return QDateTime(Epoch().addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}
