// The report from the central database (the server's figures over the view
// station_results) against the report tallied from the stations' own
// outboxes, for the same results sent by the stations' real path: they must
// agree to the digit, as the report and a reader of the views must.

#include "app/report/CentralReport.h"
#include "app/forwarding/Outbox.h"
#include "app/report/OutboxReport.h"
#include "app/report/ReportTally.h"
#include "central/CentralAdmin.h"
#include "central/CentralSchema.h"
#include "central/CentralSender.h"
#include "tools/postgres-server/PostgresServer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three stations of 60 results each: the whole report must count 180 deliveries.
constexpr int kStations = 3;
// Supplier names with quotes and an apostrophe, which must come back from the server unchanged;
// index 1 is the one the supplier filter asks for.
const QString kSuppliers[] = {QStringLiteral("Заря"), QStringLiteral("ИП «Луч»"), QStringLiteral("O'Brien \"1\""),
                              QStringLiteral("Север")};

// A station's results for ten days of March: values near real milk's, with
// a few values that did not decode, a few results of four values, and
// labels typed again now and then (the newest counts).
void Fill(TOutbox &Outbox, QRandomGenerator &Random)
{
    const double typical[12] = {12.0, 3.6, 8.5, 1028.0, 3.1, 0.0, 0.75, 4.7, 0.71, 12.3, -0.525, 95.0};
    // Each value is typical plus spread times a number in [−0.5, 0.5), so the first, for one,
    // falls between 9 and 15, around the upper norm of 10 set later.
    const double spread[12] = {6.0, 1.4, 0.6, 3.0, 0.5, 2.0, 0.1, 0.3, 0.05, 0.8, 0.02, 4.0};
    for (int i = 0; i < 60; ++i) {
        TCentralResult result;
        // A random day from 1 to 10 March and a random second of it.
        result.EnteredAt = QDate(2026, 3, 1 + int(Random.bounded(10))).startOfDay().addSecs(Random.bounded(86'400));
        result.DevNumber = 1;
        result.GroupNumber = uint8_t(1 + i % 200);
        // About one result in five has four values instead of twelve.
        result.ValueCount = Random.bounded(5) == 0 ? 4 : 12;
        for (int v = 0; v < result.ValueCount; ++v)
            if (Random.bounded(25) != 0)
                result.Values[size_t(v)].Decoded = typical[v] + spread[v] * (Random.generateDouble() - 0.5);
        result.JournalTexts = {QStringLiteral("row %1").arg(i)};
        result.RawReply = QByteArray(8, char(i));
        result.JournalFileName = QStringLiteral("journal.txt");
        result.JournalRow = i + 1;
        // AddResult gives the sequence number the labels attach to.
        const qint64 seq = Outbox.AddResult(result);
        // Zero to two labels; the first added is stamped latest, EnteredAt plus 120 s when there
        // are two, the last plus 60 s.
        for (int l = int(Random.bounded(3)); l > 0; --l)
            Outbox.AddLabel(seq, kSuppliers[Random.bounded(4)], result.EnteredAt.addSecs(60 * l));
    }
}

class ReportFromCentral : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPostgresServer::Installed())
            GTEST_SKIP() << "PostgreSQL 15 is not installed: the report's central side needs a real server";
        ASSERT_TRUE(FServer.Start()) << FServer.Error().toStdString();
        TCentralConnection admin(FServer.SuperuserConnInfo());
        // The schema is set up once, as superuser, before any account is made.
        MigrateCentralSchema(admin);
        // Accounts are created over TCP as superuser on the postgres database.
        const QString adminTcp = FServer.SuperuserTcpConnInfo(QStringLiteral("postgres"));
        TCentralConnection tcp(adminTcp);
        // A fixed seed gives the same results on every run.
        QRandomGenerator random(20260311);
        for (int s = 0; s < kStations; ++s) {
            const QString name = QStringLiteral("Приёмка %1").arg(s + 1);
            const TCentralStationAccount account = AddCentralStation(tcp, adminTcp, name);
            auto outbox = std::make_unique<TOutbox>(FDir.filePath(name + QStringLiteral(".sqlite")));
            outbox->Open();
            Fill(*outbox, random);
            // Sent as the forwarding worker sends them.
            TCentralConnection station(account.ConnInfo + QStringLiteral(" password=") + account.Password);
            // Up to 1 000 unconfirmed results, more than the 60 each outbox holds, so one batch
            // sends them all.
            const TOutboxBatch batch = outbox->Unconfirmed(1'000);
            TCentralSender(station).SendBatch(batch.Results, batch.Labels);
            FNames.push_back(name);
            FStationConnInfos.push_back(account.ConnInfo + QStringLiteral(" password=") + account.Password);
            // The three lists stay index-aligned: index s is one station's name, connection and
            // outbox.
            FOutboxes.push_back(std::move(outbox));
        }
        const TCentralAccount reader = AddCentralReader(tcp, adminTcp, QStringLiteral("lab_manager"));
        FReader.Open(reader.ConnInfo + QStringLiteral(" password=") + reader.Password);
    }

    // The stations' outboxes tallied together.
    TDairyReport FromOutboxes(const TReportRequest &Request) const
    {
        TReportTally tally(Request);
        // Each archived result is tallied under its station's name, taken by the same index.
        for (size_t s = 0; s < FOutboxes.size(); ++s)
            FOutboxes[s]->ReadArchive(Request.Begin(), Request.End(), [&](const TOutboxArchived &Result) {
                TReportDelivery delivery;
                delivery.Station = FNames[s];
                delivery.Supplier = Result.Label;
                delivery.EnteredAt = Result.EnteredAt;
                // Values copy over one to one, so the tally sees what the outbox archived.
                std::copy(Result.Values.begin(), Result.Values.end(), delivery.Values.begin());
                tally.Add(delivery);
            });
        return tally.Report();
    }

    // Members are destroyed in reverse: the reader connection and outboxes first, then the server,
    // and the temporary folder last.
    QTemporaryDir FDir;
    TPostgresServer FServer;
    QStringList FNames;
    QStringList FStationConnInfos;
    std::vector<std::unique_ptr<TOutbox>> FOutboxes;
    TCentralConnection FReader;
};

std::string Describe(const TDairyReport &Report)
{
    std::string text;
    // One line per figures: name, deliveries, norm breaks, then each measure's mean at its places;
    // measures without a mean are left out.
    const auto line = [&](const TReportFigures &F) {
        text += F.Name.toStdString() + ": " + std::to_string(F.Deliveries) + " deliveries, " +
                std::to_string(F.NormBreaks) + " outside norms;";
        for (int m = 0; m < kReportMeasures; ++m)
            if (const auto mean = F.Measures[size_t(m)].Mean(ReportMeasure(m).Places))
                text += " " + mean->Text(QLatin1Char('.')).toStdString();
        text += "\n";
    };
    for (const TReportFigures &f : Report.Suppliers)
        line(f);
    for (const TReportFigures &f : Report.Stations)
        line(f);
    line(Report.Total);
    return text;
}

} // namespace

TEST_F(ReportFromCentral, TheServersFiguresAreTheOutboxesFigures)
{
    TReportRequest all;
    all.From = QDate(2026, 3, 1);
    all.To = QDate(2026, 3, 31);
    all.Norms = RawCowMilkNorms();
    TNorm temperature;
    temperature.Upper = 10.0; // cooled milk
    // The first value column gets an upper norm of 10, which some of the values there, 9 to 15,
    // break.
    all.Norms.SetNorm(TQualityNorms::FirstValueColumn, temperature);

    TReportRequest days = all, stations = all, suppliers = all, noNorms = all;
    days.From = QDate(2026, 3, 3);
    days.To = QDate(2026, 3, 5);
    stations.Stations = {FNames[0], FNames[2]};
    // An empty name asks for unlabelled results alongside the second supplier.
    suppliers.Suppliers = {kSuppliers[1], QString()};
    noNorms.Norms = TQualityNorms();

    // Each request must give the same report from the server as from the outboxes.
    for (const TReportRequest &request : {all, days, stations, suppliers, noNorms}) {
        const TDairyReport central = CentralReport(FReader, request);
        const TDairyReport local = FromOutboxes(request);
        EXPECT_EQ(central, local) << "central:\n" << Describe(central) << "outboxes:\n" << Describe(local);
        // Deliveries above zero keep the comparison from passing on two empty reports.
        EXPECT_GT(central.Total.Deliveries, 0);
    }
    const TDairyReport whole = CentralReport(FReader, all);
    EXPECT_EQ(whole.Total.Deliveries, 60 * kStations);
    EXPECT_EQ(whole.Stations.size(), size_t(kStations));
    EXPECT_GT(whole.Total.NormBreaks, 0);
    // Some, but not every, delivery breaks a norm.
    EXPECT_LT(whole.Total.NormBreaks, whole.Total.Deliveries);
}

// A station's own role sees its own station only: its report is its outbox's.
TEST_F(ReportFromCentral, AStationSeesItsOwnStation)
{
    TReportRequest all;
    all.From = QDate(2026, 3, 1);
    all.To = QDate(2026, 3, 31);
    all.Norms = RawCowMilkNorms();
    // Station 1's own account, not the reader's.
    TCentralConnection station(FStationConnInfos[1]);
    const TDairyReport central = CentralReport(station, all);
    // Through that account the server's report equals the one from station 1's outbox alone.
    EXPECT_EQ(central, OutboxReport(*FOutboxes[1], FNames[1], all)) << Describe(central);
    ASSERT_EQ(central.Stations.size(), 1u);
    EXPECT_EQ(central.Stations[0].Name, FNames[1]);
}
