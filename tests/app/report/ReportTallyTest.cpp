#include "app/report/ReportTally.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TReportDelivery Delivery(const QString &Station, const QString &Supplier, int Day,
                         std::initializer_list<std::optional<double>> Values)
{
    TReportDelivery delivery;
    delivery.Station = Station;
    delivery.Supplier = Supplier;
    delivery.EnteredAt = QDate(2026, 3, Day).startOfDay().addSecs(9 * 3600);
    std::copy(Values.begin(), Values.end(), delivery.Values.begin());
    return delivery;
}

TReportRequest March(int From, int To)
{
    TReportRequest request;
    request.From = QDate(2026, 3, From);
    request.To = QDate(2026, 3, To);
    request.Norms = RawCowMilkNorms(); // fat, protein >= 2,8; SNF >= 8,2; density >= 1027; freezing <= -0,52
    return request;
}

} // namespace

// The figures as the journal shows its values: minimum and maximum with the
// column's places, the mean of those with one more (halves away from
// zero), a value the result lacks or did not decode counted nowhere, and a
// delivery counted once as breaking a norm however many of its values do.
TEST(ReportTally, FiguresAreTheJournalsValuesTallied)
{
    TReportTally tally(March(1, 31));
    // temperature, fat, SNF, density, protein, …, freezing point (the 11th)
    tally.Add(Delivery(QStringLiteral("Центр"), QStringLiteral("Заря"), 2,
                       {20, 3.454, 8.5, 1028.0, 3.1, 0, 0, 0, 0, 0, -0.52349, 0}));
    tally.Add(Delivery(QStringLiteral("Центр"), QStringLiteral("Заря"), 3,
                       {20, 3.46, 8.1, 1026.5, std::nullopt, 0, 0, 0, 0, 0, -0.5, 0}));
    tally.Add(Delivery(QStringLiteral("Лесное"), QStringLiteral("Заря"), 4, {20, 2.79, 8.4, 1028.0}));
    tally.Add(Delivery(QStringLiteral("Лесное"), QString(), 5, {20, 4.0, 8.4, 1029.0}));
    const TDairyReport report = tally.Report();

    ASSERT_EQ(report.Suppliers.size(), 2u);
    EXPECT_EQ(report.Suppliers[0].Name, QString()) << "deliveries without a label are a supplier of their own";
    const TReportFigures &zarya = report.Suppliers[1];
    EXPECT_EQ(zarya.Deliveries, 3);
    const TReportMeasureFigures &fat = zarya.Measures[0];
    EXPECT_EQ(fat.Minimum(2)->Text(QLatin1Char(',')), QStringLiteral("2,79"));
    EXPECT_EQ(fat.Maximum(2)->Text(QLatin1Char(',')), QStringLiteral("3,46"));
    // (3,45 + 3,46 + 2,79) / 3 = 3,2333…
    EXPECT_EQ(fat.Mean(2)->Text(QLatin1Char(',')), QStringLiteral("3,233"));
    EXPECT_EQ(zarya.Measures[1].Count, 1) << "protein: one delivery has it";
    EXPECT_EQ(zarya.Measures[4].Minimum(4)->Text(QLatin1Char(',')), QStringLiteral("-0,5235"));
    // (−0,5235 − 0,5000) / 2 = −0,51175: away from zero
    EXPECT_EQ(zarya.Measures[4].Mean(4)->Text(QLatin1Char(',')), QStringLiteral("-0,51175"));
    // The second: SNF, density and freezing point; the third: fat.
    EXPECT_EQ(zarya.NormBreaks, 2);

    ASSERT_EQ(report.Stations.size(), 2u);
    EXPECT_EQ(report.Stations[0].Name, QStringLiteral("Лесное"));
    EXPECT_EQ(report.Stations[0].Deliveries, 2);
    EXPECT_EQ(report.Total.Deliveries, 4);
    EXPECT_EQ(report.Total.Measures[0].Maximum(2)->Text(QLatin1Char('.')), QStringLiteral("4.00"));
    EXPECT_EQ(report.Total.NormBreaks, 2);
}

// The period's days are whole, both ends included; stations and suppliers
// asked for narrow it, an empty list takes all.
TEST(ReportTally, ThePeriodStationsAndSuppliersNarrowIt)
{
    struct TCase {
        TReportRequest Request;
        qint64 Deliveries;
    };
    TReportRequest lesnoe = March(1, 31), zarya = March(1, 31), none = March(1, 31);
    lesnoe.Stations = {QStringLiteral("Лесное")};
    zarya.Suppliers = {QStringLiteral("Заря")};
    none.Suppliers = {QString()};
    const TCase cases[] = {{March(2, 4), 3}, {March(3, 3), 1}, {March(6, 31), 0}, {lesnoe, 2}, {zarya, 3}, {none, 1}};
    for (const TCase &c : cases) {
        TReportTally tally(c.Request);
        for (int day = 2; day <= 5; ++day)
            tally.Add(Delivery(day < 4 ? QStringLiteral("Центр") : QStringLiteral("Лесное"),
                               day < 5 ? QStringLiteral("Заря") : QString(), day, {20, 3.5}));
        EXPECT_EQ(tally.Report().Total.Deliveries, c.Deliveries)
            << c.Request.From.toString(Qt::ISODate).toStdString() << " "
            << c.Request.Stations.join(QLatin1Char(',')).toStdString();
    }
}

// Decimals read back exactly, or not at all.
TEST(ReportTally, DecimalsReadBackExactly)
{
    EXPECT_EQ(ParseReportDecimal(QStringLiteral("-0.5235"), 4), (TReportDecimal{-5235, 4}));
    EXPECT_EQ(ParseReportDecimal(QStringLiteral("1028"), 2), (TReportDecimal{102800, 2}));
    EXPECT_EQ(ParseReportDecimal(QStringLiteral("3.5"), 2), (TReportDecimal{350, 2}));
    EXPECT_FALSE(ParseReportDecimal(QStringLiteral("3.505"), 2));
    EXPECT_FALSE(ParseReportDecimal(QStringLiteral("3,5"), 2));
    EXPECT_FALSE(ParseReportDecimal(QString(), 2));
    EXPECT_EQ((TReportDecimal{-5, 2}).Text(QLatin1Char(',')), QStringLiteral("-0,05"));
}
