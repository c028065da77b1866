// The central torture run: several stations side by side, each the real
// window (nivara_crash_driver) in a folder of its own, polling an analyzer
// emulator of its own with its clock sped up, and forwarding to one real
// PostgreSQL. While they run, at random: a station is killed with SIGKILL
// and started again, the server is stopped, or killed with SIGKILL, and
// started again, or the stations' connections are cut from the server's
// side. At the end every station is killed once more and started without
// polling until its outbox has nothing left to send; then the central
// database is checked against each station's analyzer, journal and outbox:
// every result the analyzer saw acknowledged is there exactly once, every
// journal row's label is the row's current label there, and each station's
// results are the same in number and content (hashes) in all three.
//
//   nivara_central_torture [--stations N] [seconds] [seed]
//   (5 stations and 60 s unless told; without a seed: NIVARA_TEST_SEED's,
//   else a new one; it prints the seed)
//
// Prints the figures (kills, outages, results, lost, duplicated); exits 0
// when nothing was lost, duplicated or different.

#include "app/forwarding/Outbox.h"
#include "app/forwarding/SqliteDatabase.h"
#include "central/CentralAdmin.h"
#include "central/CentralSchema.h"
#include "storage/Cp1251.h"
#include "tests/program/DriverProcess.h"
#include "tools/analyzer-emulator/PtyAnalyzer.h"
#include "tools/postgres-server/PostgresServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

using SteadyClock = std::chrono::steady_clock;
// The stations' clocks against the steady one: the 125 s between fetches
// take a quarter of a second, so each station enters four results a second.
constexpr double kSpeed = 500;
// The analyzer's first value is 20 for its result #1, and one more for each
// result after it (TEmulatorConfig::NumberedResults).
constexpr qint64 kFirstValueOffset = 19;

void Say(const char *Format, const QString &Text)
{
    std::fprintf(stderr, Format, qPrintable(Text));
}

QStringList Trimmed(QStringList Texts)
{
    while (!Texts.isEmpty() && Texts.last().isEmpty())
        Texts.removeLast();
    return Texts;
}

QString Key(const QStringList &Texts)
{
    return Texts.join(QLatin1Char('\t'));
}

QByteArray HashOf(std::vector<QByteArray> Lines)
{
    std::sort(Lines.begin(), Lines.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &line : Lines)
        hash.addData(line + '\n');
    return hash.result().toHex().left(16);
}

// A journal row as Save writes it: the label, then the texts from column 2 on.
struct TJournalRow {
    QString Label;
    QStringList Texts;
};

std::vector<TJournalRow> ReadJournal(const QByteArray &Bytes)
{
    std::vector<TJournalRow> rows;
    for (const QByteArray &line : Bytes.split('\n')) {
        const QList<QByteArray> fields = line.chopped(line.endsWith('\r') ? 1 : 0).split('\t');
        TJournalRow row;
        row.Label = Cp1251::Decode(fields.value(0));
        for (qsizetype i = 1; i < fields.size(); ++i)
            row.Texts.append(Cp1251::Decode(fields[i]));
        row.Texts = Trimmed(row.Texts);
        if (!row.Texts.isEmpty()) // a row with a result: its date at least
            rows.push_back(row);
    }
    return rows;
}

// One station: its folder, its analyzer and its window.
class TStation {
public:
    TStation(QString Name, const QString &Folder, QString Driver, qint64 Origin)
        : FName(std::move(Name))
        , FFolder(Folder)
        , FDriver(std::move(Driver))
        , FOrigin(Origin)
        , FAnalyzer(Config(), [this](const std::string &Line) { OnLog(Line); })
    {
        QDir().mkpath(Folder);
        QFile ini(Path(QStringLiteral("Nivara.Ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(
            Cp1251::Encode(QStringLiteral("[Config]\r\nCOM=%1\r\nFileName=%2\r\nDeviceNumber=1\r\n")
                               .arg(QString::fromStdString(FAnalyzer.Path()), Path(QStringLiteral("journal.txt")))));
    }

    // The station joins the central database as the README says: its
    // settings file beside Nivara.Ini, its password in a pgpass file.
    void Join(const TCentralStationAccount &Account)
    {
        const QString pgpass = Path(QStringLiteral("pgpass"));
        QFile passfile(pgpass);
        passfile.open(QIODevice::WriteOnly);
        passfile.write((Account.PgpassLine + QLatin1Char('\n')).toUtf8());
        passfile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile settings(Path(QStringLiteral("NivaraCentral.ini")));
        settings.open(QIODevice::WriteOnly);
        settings.write(QStringLiteral("[Central]\nStation=%1\nDatabase=%2 passfile='%3'\n")
                           .arg(Account.Station.Name, Account.ConnInfo, pgpass)
                           .toUtf8());
    }

    // Polling (or, Idle, only started: it recovers and forwards).
    void Start(bool Idle = false)
    {
        FWindow = std::make_unique<QProcess>();
        FWindow->setStandardOutputFile(Path(QStringLiteral("window.out")), QIODevice::Append);
        StartDriver(*FWindow, FDriver, FFolder, FOrigin, kSpeed,
                    Idle ? QStringList{QStringLiteral("--idle")} : QStringList{});
    }
    void Kill()
    {
        if (!FWindow)
            return;
        FWindow->kill();
        FWindow->waitForFinished(10'000);
        FWindow.reset();
    }
    bool Running() const { return FWindow && FWindow->state() != QProcess::NotRunning; }

    // What Save would write, from a start that recovers the log and ends.
    std::vector<TJournalRow> Journal()
    {
        const QString dump = Path(QStringLiteral("dump.txt"));
        QFile::remove(dump);
        QProcess child;
        child.setStandardOutputFile(Path(QStringLiteral("window.out")), QIODevice::Append);
        StartDriver(child, FDriver, FFolder, FOrigin, kSpeed, {QStringLiteral("--dump"), dump});
        child.waitForFinished(120'000);
        QFile file(dump);
        return file.open(QIODevice::ReadOnly) ? ReadJournal(file.readAll()) : std::vector<TJournalRow>{};
    }

    // What the outbox has not sent; -1 when it cannot be read.
    qint64 Waiting() const
    {
        try {
            TOutbox outbox(Path(QStringLiteral("NivaraOutbox.sqlite")));
            outbox.Attach();
            return outbox.Waiting().Count;
        } catch (const std::exception &) {
            return -1;
        }
    }
    // Every result the outbox holds: "seq content-hash", one a line.
    std::vector<QByteArray> OutboxResults() const
    {
        std::vector<QByteArray> lines;
        try {
            TSqliteDatabase db(Path(QStringLiteral("NivaraOutbox.sqlite")), false);
            TSqliteStatement select(db, "SELECT seq, content_hash FROM results");
            while (select.Step())
                lines.push_back(QByteArray::number(select.Integer(0)) + ' ' + select.Blob(1).toHex());
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: outbox unreadable: %s\n", qPrintable(FName), error.what());
        }
        return lines;
    }

    std::set<long long> Acknowledged() const
    {
        std::lock_guard lock(FMutex);
        return FAcked;
    }
    const QString &Name() const { return FName; }

private:
    static Emulator::TEmulatorConfig Config()
    {
        Emulator::TEmulatorConfig config = DriverAnalyzerConfig();
        // An analyzer with a memory: a result not acknowledged before a
        // kill is offered again, and every result has a number of its own.
        config.Queue = true;
        return config;
    }
    void OnLog(const std::string &Line)
    {
        const size_t at = Line.find("ack: result #");
        if (at == std::string::npos || Line.find("acknowledged") == std::string::npos)
            return;
        std::lock_guard lock(FMutex);
        FAcked.insert(std::atoll(Line.c_str() + at + std::strlen("ack: result #")));
    }
    QString Path(const QString &Name) const { return QDir(FFolder).filePath(Name); }

    QString FName;
    QString FFolder;
    QString FDriver;
    qint64 FOrigin;
    mutable std::mutex FMutex; // guards FAcked: written on the emulator's thread
    std::set<long long> FAcked;
    Emulator::PtyAnalyzer FAnalyzer;
    std::unique_ptr<QProcess> FWindow;
};

struct TFigures {
    int StationKills = 0, ServerStops = 0, ServerKills = 0, Cuts = 0, ConnectionsCut = 0;
    int Acknowledged = 0, Central = 0, NeverAcknowledged = 0, Lost = 0, Duplicated = 0;
    int RowsChecked = 0, RowsMissing = 0, RowsForeign = 0, LabelsDiffer = 0, LabelsChecked = 0;
    int StationsReconciled = 0;
};

class TTortureRun {
public:
    TTortureRun(int Stations, quint32 Seed) : FRandom(Seed)
    {
        if (!FServer.Start())
            throw std::runtime_error("PostgreSQL will not start: " + FServer.Error().toStdString());
        TCentralConnection admin(FServer.SuperuserConnInfo());
        MigrateCentralSchema(admin);
        const QString adminTcp = FServer.SuperuserTcpConnInfo(QStringLiteral("postgres"));
        TCentralConnection tcp(adminTcp);
        const qint64 origin =
            std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
        for (int i = 1; i <= Stations; ++i) {
            const QString name = QStringLiteral("Приёмка %1").arg(i);
            auto station = std::make_unique<TStation>(name, FDir.filePath(QStringLiteral("station-%1").arg(i)),
                                                      QStringLiteral(NIVARA_CRASH_DRIVER), origin);
            station->Join(AddCentralStation(tcp, adminTcp, name));
            FStations.push_back(std::move(station));
        }
    }

    void Run(std::chrono::seconds Duration)
    {
        for (auto &station : FStations)
            station->Start();
        const auto end = SteadyClock::now() + Duration;
        auto next = SteadyClock::now() + Pause(1000, 3000);
        auto serverBack = SteadyClock::time_point::max();
        std::map<TStation *, SteadyClock::time_point> restarts;
        while (SteadyClock::now() < end) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
            const auto now = SteadyClock::now();
            for (auto it = restarts.begin(); it != restarts.end();)
                if (it->second <= now)
                    it->first->Start(), it = restarts.erase(it);
                else
                    ++it;
            if (now >= serverBack) {
                StartServer();
                serverBack = SteadyClock::time_point::max();
            }
            if (now < next)
                continue;
            next = now + Pause(800, 2500);
            switch (FRandom.bounded(8)) {
            case 0:
            case 1:
            case 2: {
                TStation *station = FStations[FRandom.bounded(quint32(FStations.size()))].get();
                if (restarts.count(station))
                    break;
                station->Kill();
                ++FFigures.StationKills;
                restarts[station] = now + Pause(200, 3000);
                break;
            }
            case 3:
            case 4:
                if (serverBack != SteadyClock::time_point::max())
                    break;
                CutConnections();
                break;
            case 5:
            case 6:
                if (serverBack != SteadyClock::time_point::max())
                    break;
                FServer.Stop();
                ++FFigures.ServerStops;
                serverBack = now + Pause(1000, 6000);
                break;
            case 7:
                if (serverBack != SteadyClock::time_point::max())
                    break;
                FServer.Kill();
                ++FFigures.ServerKills;
                serverBack = now + Pause(500, 4000);
                break;
            }
        }
        // The end: the server back, every station killed once more and
        // started without polling, until it has sent everything.
        if (!FServer.Running())
            StartServer();
        for (auto &station : FStations) {
            station->Kill();
            station->Start(true);
        }
        const auto deadline = SteadyClock::now() + std::chrono::minutes(4);
        for (auto &station : FStations) {
            qint64 waiting = -1;
            while (SteadyClock::now() < deadline && (waiting = station->Waiting()) != 0)
                QThread::msleep(200);
            if (waiting != 0)
                std::fprintf(stderr, "%s: %lld records still wait for the central database\n",
                             qPrintable(station->Name()), static_cast<long long>(waiting));
        }
        for (auto &station : FStations)
            station->Kill();
    }

    // The central database against each station's analyzer, journal and outbox.
    bool Check()
    {
        TCentralConnection db(FServer.SuperuserConnInfo());
        bool good = true;
        for (auto &station : FStations) {
            const TCentralRows results =
                db.Exec(QStringLiteral("SELECT r.seq, r.value_numbers[1], array_to_json(r.journal_texts)::text, "
                                       "encode(r.content_hash, 'hex'), v.label FROM nivara.results r "
                                       "JOIN nivara.stations s ON s.id = r.station "
                                       "JOIN nivara.station_results v ON v.station = s.name AND v.seq = r.seq "
                                       "WHERE s.name = $1"),
                        {station->Name()});
            std::map<long long, int> byNumber;
            std::map<QString, std::pair<int, QString>> byTexts; // how often, the current label
            std::vector<QByteArray> centralSeqs, centralTexts;
            for (int row = 0; row < results.Count(); ++row) {
                ++byNumber[qRound64(results.Text(row, 1).toDouble()) - kFirstValueOffset];
                QStringList texts;
                for (const QJsonValue &text : QJsonDocument::fromJson(results.Text(row, 2).toUtf8()).array())
                    texts.append(text.toString());
                auto &entry = byTexts[Key(Trimmed(texts))];
                ++entry.first;
                entry.second = results.Text(row, 4);
                centralSeqs.push_back(results.Text(row, 0).toUtf8() + ' ' + results.Text(row, 3).toUtf8());
                centralTexts.push_back(Key(Trimmed(texts)).toUtf8());
            }
            FFigures.Central += results.Count();

            const std::set<long long> acked = station->Acknowledged();
            FFigures.Acknowledged += int(acked.size());
            for (const long long number : acked)
                if (!byNumber.count(number)) {
                    ++FFigures.Lost;
                    Say("%s: an acknowledged result is not in the central database\n", station->Name());
                }
            for (const auto &[number, count] : byNumber) {
                if (count > 1) {
                    FFigures.Duplicated += count - 1;
                    std::fprintf(stderr, "%s: result #%lld is there %d times\n", qPrintable(station->Name()), number,
                                 count);
                }
                FFigures.NeverAcknowledged += !acked.count(number);
            }

            const std::vector<TJournalRow> journal = station->Journal();
            std::vector<QByteArray> journalTexts;
            for (const TJournalRow &row : journal) {
                ++FFigures.RowsChecked;
                journalTexts.push_back(Key(row.Texts).toUtf8());
                const auto found = byTexts.find(Key(row.Texts));
                if (found == byTexts.end()) {
                    ++FFigures.RowsMissing;
                    Say("journal row not in the central database: %s\n", Key(row.Texts));
                    continue;
                }
                ++FFigures.LabelsChecked;
                if (found->second.second != row.Label) {
                    ++FFigures.LabelsDiffer;
                    std::fprintf(stderr, "%s: label \"%s\" in the journal, \"%s\" in the central database (%s)\n",
                                 qPrintable(station->Name()), qPrintable(row.Label), qPrintable(found->second.second),
                                 qPrintable(Key(row.Texts)));
                }
            }
            const std::vector<QByteArray> outbox = station->OutboxResults();
            const bool counts = journal.size() == centralTexts.size() && outbox.size() == centralSeqs.size();
            const bool hashes = HashOf(journalTexts) == HashOf(centralTexts) && HashOf(outbox) == HashOf(centralSeqs);
            if (counts && hashes)
                ++FFigures.StationsReconciled;
            else
                std::fprintf(stderr,
                             "%s: journal %zu rows (values %s), central %zu (values %s, records %s), outbox %zu "
                             "(records %s)\n",
                             qPrintable(station->Name()), journal.size(), HashOf(journalTexts).constData(),
                             centralTexts.size(), HashOf(centralTexts).constData(), HashOf(centralSeqs).constData(),
                             outbox.size(), HashOf(outbox).constData());
            FFigures.RowsForeign += std::max(0, int(centralTexts.size()) - int(journal.size()));
            good = good && counts && hashes;
        }
        return good && FFigures.Lost == 0 && FFigures.Duplicated == 0 && FFigures.RowsMissing == 0 &&
               FFigures.LabelsDiffer == 0;
    }

    const TFigures &Figures() const { return FFigures; }
    int Stations() const { return int(FStations.size()); }
    // A failed run's folders stay, for a look at what the stations did.
    QString KeepFolders()
    {
        FDir.setAutoRemove(false);
        return FDir.path();
    }

private:
    std::chrono::milliseconds Pause(int FromMs, int ToMs)
    {
        return std::chrono::milliseconds(FromMs + int(FRandom.bounded(quint32(ToMs - FromMs))));
    }
    void StartServer()
    {
        // A server killed may take a moment to give its port back.
        for (int attempt = 0; attempt < 20 && !FServer.Start(); ++attempt)
            QThread::msleep(500);
        if (!FServer.Running())
            throw std::runtime_error("PostgreSQL will not start again: " + FServer.Error().toStdString());
    }
    // Every station's connection ended by the server, as an administrator
    // or a dying link would end it.
    void CutConnections()
    {
        try {
            TCentralConnection db(FServer.SuperuserConnInfo());
            const TCentralRows cut =
                db.Exec(QStringLiteral("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
                                       "WHERE usename IN (SELECT login_role FROM nivara.stations)"));
            ++FFigures.Cuts;
            FFigures.ConnectionsCut += int(cut.Int(0, 0));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "cutting connections failed: %s\n", error.what());
        }
    }

    QRandomGenerator FRandom;
    QTemporaryDir FDir;
    TPostgresServer FServer;
    std::vector<std::unique_ptr<TStation>> FStations;
    TFigures FFigures;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int stations = 5;
    if (argc > 2 && std::strcmp(argv[1], "--stations") == 0) {
        stations = std::max(1, std::atoi(argv[2]));
        argc -= 2;
        argv += 2;
    }
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const quint32 seed = RunSeed(argc, argv, 2);
    std::printf("central torture: %d stations, %d s, seed %u (replay with NIVARA_TEST_SEED=%u)\n", stations, seconds,
                seed, seed);
    std::fflush(stdout);
    if (!TPostgresServer::Installed()) {
        std::printf("PostgreSQL 15 is not installed: nothing to run against\n");
        return 77;
    }
    try {
        TTortureRun run(stations, seed);
        run.Run(std::chrono::seconds(seconds));
        const bool good = run.Check();
        const TFigures &f = run.Figures();
        std::printf("station kills %d, server stops %d, server kills %d, connections cut %d times (%d "
                    "connections)\n",
                    f.StationKills, f.ServerStops, f.ServerKills, f.Cuts, f.ConnectionsCut);
        std::printf("results acknowledged %d, in the central database %d (%d entered but not acknowledged when the "
                    "run ended), lost %d, duplicated %d\n",
                    f.Acknowledged, f.Central, f.NeverAcknowledged, f.Lost, f.Duplicated);
        std::printf("journal rows %d: missing centrally %d; labels checked %d, differing %d; stations whose counts "
                    "and hashes reconcile %d of %d\n",
                    f.RowsChecked, f.RowsMissing, f.LabelsChecked, f.LabelsDiffer, f.StationsReconciled,
                    run.Stations());
        if (good && f.StationsReconciled == run.Stations() && f.Acknowledged > 0)
            return 0;
        std::printf("the stations' folders stay in %s\n", qPrintable(run.KeepFolders()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "central torture: %s\n", error.what());
        return 1;
    }
}
