// The views those who read are given: one row per result with its current
// label and its values as the journal shows them, and the summaries per
// day, station and supplier.

#include "central/CentralSender.h"
#include "tests/central/CentralFixture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Each test registers one station and opens its connection; Admin reads the views back.
class TCentralViewsTest : public TCentralTest {
protected:
    void SetUp() override
    {
        TCentralTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Account = AddStation(QStringLiteral("Север"));
        Station = Connect(Account);
    }

    // Fails the test if any seq conflicts; ASSERT_TRUE in a void helper only returns from the
    // helper, so callers continue.
    void Send(const std::vector<TCentralResult> &Results, const std::vector<TCentralLabel> &Labels)
    {
        const TCentralBatchOutcome outcome = TCentralSender(Station).SendBatch(Results, Labels);
        ASSERT_TRUE(outcome.Conflicting.empty());
    }

    // The rows of a query, each as its columns' texts joined by '|', NULL as "-".
    QStringList Rows(const QString &Sql)
    {
        const TCentralRows rows = Admin.Exec(Sql);
        QStringList texts;
        for (int row = 0; row < rows.Count(); ++row) {
            QStringList columns;
            for (int column = 0; column < rows.Columns(); ++column)
                columns << (rows.IsNull(row, column) ? QStringLiteral("-") : rows.Text(row, column));
            texts << columns.join(QLatin1Char('|'));
        }
        return texts;
    }

    TCentralStationAccount Account;
    TCentralConnection Station;
};

// Sets ValueCount and the decoded values in order, leaves the remaining Values as they were, and
// recomputes the hash to match.
TCentralResult WithValues(TCentralResult Result, const std::vector<std::optional<double>> &Values)
{
    Result.ValueCount = int(Values.size());
    for (size_t i = 0; i < Values.size(); ++i)
        Result.Values[i].Decoded = Values[i];
    Result.ContentHash = CentralContentHash(Result);
    return Result;
}

TEST_F(TCentralViewsTest, StationResultsShowsEachResultAsTheJournalDoes)
{
    // LIMIT 0 returns no rows but all the columns, so only the view's column names and their order
    // are checked.
    const TCentralRows columns = Admin.Exec(QStringLiteral("SELECT * FROM nivara.station_results LIMIT 0"));
    QStringList names;
    for (int column = 0; column < columns.Columns(); ++column)
        names << columns.ColumnName(column);
    EXPECT_EQ(names.join(QLatin1Char(' ')),
              QStringLiteral("station seq entered_at label group_number temperature fat snf density protein "
                             "added_water gso lactose salts total_solids freezing_point homogenization received_at"));

    // Temperature through homogenization map to the twelve values. Each is first cut to 9
    // significant digits, then shown with two decimals rounded half away from zero; the freezing
    // point alone keeps four. So 0.12499999999 becomes 0.125 and then 0.13, and -0.53125 shows as
    // -0.5313.
    const TCentralResult twelve = WithValues(SampleResult(1), {
                                                                  3.4499998092651367, // the analyzer's 3.45
                                                                  0.125,              // a half: away from zero
                                                                  -0.125,             //
                                                                  1027.5,             //
                                                                  std::nullopt,       // did not decode
                                                                  0.0,                //
                                                                  2.0,                //
                                                                  0.12499999999,      // 9 digits first: 0.125
                                                                  12345678901.0,      // 9 digits: 12345678900
                                                                  12.300000190734863, // the analyzer's 12.3
                                                                  -0.53125,           // 4 decimals, a half
                                                                  95.0,
                                                              });
    // A result with only four values: the columns after the fourth show NULL ("-").
    const TCentralResult four = SampleResult(2, 4);
    // Three labels on result 1: seq 5 shares seq 4's last argument and has the larger seq, and it
    // is the one shown. Result 2 has no label and shows "-".
    Send({twelve, four},
         {SampleLabel(3, 1, QStringLiteral("Старая"), 5), SampleLabel(4, 1, QStringLiteral("Новая"), 10),
          SampleLabel(5, 1, QStringLiteral("Та же минута, больший номер"), 10)});

    EXPECT_EQ(Rows(QStringLiteral("SELECT station, seq, (extract(epoch FROM entered_at) * 1000)::bigint, label, "
                                  "group_number, temperature, fat, snf, density, protein, added_water, gso, lactose, "
                                  "salts, total_solids, freezing_point, homogenization, received_at IS NOT NULL "
                                  "FROM nivara.station_results ORDER BY seq")),
              (QStringList{
                  QStringLiteral("Север|1|%1|Та же минута, больший номер|%2|3.45|0.13|-0.13|1027.50|-|0.00|2.00|0.13|"
                                 "12345678900.00|12.30|-0.5313|95.00|t")
                      .arg(twelve.EnteredAt.toMSecsSinceEpoch())
                      .arg(twelve.GroupNumber),
                  QStringLiteral("Север|2|%1|-|%2|12.50|3.45|8.50|28.00|-|-|-|-|-|-|-|-|t")
                      .arg(four.EnteredAt.toMSecsSinceEpoch())
                      .arg(four.GroupNumber),
              }));
}

TEST_F(TCentralViewsTest, TheSummariesCountByTheStationsDayByStationAndBySupplier)
{
    // A fixed UTC+3 zone, so every entry time has a known local date.
    const QTimeZone moscow(3 * 3600);
    std::vector<TCentralResult> results;
    const struct {
        QDateTime At;
        double Fat;
    } entered[] = {
        {QDateTime(QDate(2026, 2, 1), QTime(8, 0), moscow), 3.0},
        {QDateTime(QDate(2026, 2, 1), QTime(12, 0), moscow), 4.0},
        {QDateTime(QDate(2026, 2, 1), QTime(23, 30), moscow), 3.5}, // 20:30 UTC
        {QDateTime(QDate(2026, 2, 2), QTime(0, 30), moscow), 3.25}, // 21:30 UTC the day before, yet the 2nd there
    };
    qint64 seq = 0;
    for (const auto &e : entered) {
        TCentralResult result = SampleResult(++seq);
        result.EnteredAt = e.At;
        result.Values[1].Decoded = e.Fat;
        result.ContentHash = CentralContentHash(result);
        results.push_back(result);
    }
    // Result 2 is labelled Петров and later Иванов, and result 3 gets an empty label.
    Send(results, {SampleLabel(5, 1, QStringLiteral("Иванов")), SampleLabel(6, 2, QStringLiteral("Петров"), 1),
                   SampleLabel(7, 2, QStringLiteral("Иванов"), 2), SampleLabel(8, 3, QString(), 3)});

    // 1 February has three results with fat (3 + 4 + 3.5) / 3 = 3.5, minimum 3 and maximum 4; the
    // 2nd has only 3.25. The freezing-point mean is the value that SampleResult gives every
    // result.
    EXPECT_EQ(Rows(QStringLiteral("SELECT day, station, results, fat_mean, fat_min, fat_max, freezing_point_mean "
                                  "FROM nivara.daily_results ORDER BY day")),
              (QStringList{QStringLiteral("2026-02-01|Север|3|3.500|3.00|4.00|-0.53130"),
                           QStringLiteral("2026-02-02|Север|1|3.250|3.25|3.25|-0.53130")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT station, results, label_events, waiting_labels, "
                                  "(extract(epoch FROM first_entered_at) * 1000)::bigint, "
                                  "(extract(epoch FROM last_entered_at) * 1000)::bigint FROM nivara.station_totals")),
              QStringList{QStringLiteral("Север|4|4|2|%1|%2")
                              .arg(entered[0].At.toMSecsSinceEpoch())
                              .arg(entered[3].At.toMSecsSinceEpoch())});
    // Only Иванов appears: results 1 and 2, since Петров was replaced on result 2 and the empty
    // label is left out. Their fat mean is (3 + 4) / 2 = 3.5.
    EXPECT_EQ(Rows(QStringLiteral("SELECT label, deliveries, stations, fat_mean FROM nivara.supplier_results "
                                  "ORDER BY label")),
              QStringList{QStringLiteral("Иванов|2|1|3.500")});
}

} // namespace
