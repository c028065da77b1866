// The disk fills while the window polls: the file size limit of the process
// (which binds root too) stops the log from growing, and a smaller one stops
// every file but the few bytes already in place. POSIX only: Windows has no
// such limit of a process.

#include "app/durability/ResultLog.h"
#include "journal/JournalFile.h"
#include "storage/Cp1251.h"
#include "tests/app/window/FormHarness.h"
#include "tests/support/FileSizeLimitPosix.h"

#include <QSet>

namespace {

const QString kWithheld = QStringLiteral("Результат некуда записать — подтверждение отложено");

class FullDisk : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // The emergency journal's last resort is the home folder: this one.
        FOldHome = qgetenv("HOME");
        ASSERT_TRUE(QDir().mkpath(Path("home")));
        qputenv("HOME", QFile::encodeName(Path("home")));
    }
    void TearDown() override
    {
        FormTest::TearDown();
        qputenv("HOME", FOldHome);
    }

    QString LogPath() const { return Path("Nivara.log"); }
    // Each result carries its own temperature (column 5): 20, 21, ...
    QStringList Entered() const
    {
        QStringList temperatures;
        for (int row = 1; row < RowCount() - 1; ++row)
            temperatures << Cell(5, row);
        return temperatures;
    }
    QStringList InLog() const
    {
        QStringList temperatures;
        for (const TResultLogRecord &record : ReadResultLog(LogPath()).Records)
            if (record.Kind == TResultLogRecord::TKind::Result)
                temperatures << record.Texts.value(3);
        return temperatures;
    }
    // The journals written elsewhere, beside the journal or at home.
    QSet<QString> InEmergencyJournals() const
    {
        QSet<QString> temperatures;
        for (const QString &folder : {Dir.path(), Path("home")})
            for (const QString &name : QDir(folder).entryList({"*несохранённый*.txt"})) {
                const JournalRows rows = ReadJournalFile(QDir(folder).filePath(name));
                for (qsizetype i = 0; i < rows.Count(); ++i)
                    if (rows.HasResult(i))
                        temperatures.insert(Cp1251::Decode(rows.Field(i, 5).toByteArray()));
            }
        return temperatures;
    }
    // The first Acks results entered that are on no disk.
    QStringList AcknowledgedNotOnDisk(int Acks) const
    {
        QSet<QString> onDisk = InEmergencyJournals();
        for (const QString &temperature : InLog())
            onDisk.insert(temperature);
        QStringList missing;
        for (const QString &temperature : Entered().mid(0, Acks))
            if (!onDisk.contains(temperature))
                missing << temperature;
        return missing;
    }
    bool Withheld() const
    {
        Form->LinkStatus->Refresh();
        return Form->LinkStatus->Status().StateText == kWithheld && Form->LinkStatus->Status().NeedsOperator;
    }
    // The gate opens; the next analysis comes and is acknowledged, or its
    // acknowledgement is held back.
    bool NextResult(const TTestAnalyzer &Analyzer)
    {
        const int rows = RowCount();
        const int acks = Analyzer.Acks();
        Clock.Advance(126);
        return WaitFor([&] { return RowCount() > rows && (Analyzer.Acks() > acks || Withheld()); });
    }

private:
    QByteArray FOldHome;
};

// Every result the analyzer has had acknowledged is on disk, in the log or,
// while the log cannot grow, in a journal written elsewhere. Where nothing
// can be written the acknowledgement waits, with the red status, also when
// the gate reopens: nothing is fetched, which would drop it, and the
// analyzer keeps its analysis (one row still). Once there is room it is
// logged and acknowledged, once, and the next analysis follows.
TEST_F(FullDisk, NoResultIsAcknowledgedBeforeItIsOnDisk)
{
    Emulator::TEmulatorConfig config = AnalyzerConfig({20.0, 3.45, 8.5, 1028.0});
    config.NumberedResults = true;
    config.Queue = true; // keeps an analysis until it is acknowledged
    TTestAnalyzer analyzer(config);
    Create();
    ASSERT_TRUE(PollFirstResultInto(analyzer, "day.txt"));
    ASSERT_TRUE(NextResult(analyzer));
    ASSERT_EQ(analyzer.Acks(), 2);
    ASSERT_EQ(InLog().size(), 2);

    // The log's disk is full; a journal's few hundred bytes still fit.
    TFileSizeLimit disk(rlim_t(QFileInfo(LogPath()).size()));
    for (int n = 3; n <= 5; ++n)
        ASSERT_TRUE(NextResult(analyzer)) << n;
    ASSERT_TRUE(WaitFor([&] { return analyzer.Acks() >= 5 || Withheld(); }));
    EXPECT_EQ(Entered().size(), 5);
    EXPECT_EQ(InLog().size(), 2) << "the log is full";
    EXPECT_EQ(analyzer.Acks(), 5) << "the journal written elsewhere holds them";
    EXPECT_EQ(AcknowledgedNotOnDisk(analyzer.Acks()), QStringList());
    std::printf("log full: %d acknowledged, %d in the log, %d in journals written elsewhere\n", analyzer.Acks(),
                int(InLog().size()), int(InEmergencyJournals().size()));

    // Nothing can be written any more.
    disk.Set(64);
    ASSERT_TRUE(NextResult(analyzer));
    EXPECT_EQ(Entered().size(), 6);
    EXPECT_TRUE(Withheld());
    // The gate reopens while the window is asked again and again.
    int asks = 0;
    Form->Poller->OnSecureResult = [&asks, window = Form->Poller->OnSecureResult](QObject *Sender) {
        ++asks;
        return window(Sender);
    };
    const int fetches = analyzer.Fetches();
    Clock.Advance(126);
    ASSERT_TRUE(WaitFor([&] { return asks >= 2; }));
    EXPECT_EQ(analyzer.Fetches(), fetches);
    EXPECT_TRUE(Form->PollState.AckPending);
    EXPECT_TRUE(Withheld());
    EXPECT_EQ(Entered().size(), 6) << "one analysis, one row";
    const int acksWhileFull = analyzer.Acks();
    std::printf("nothing writable: %d acknowledged of %d results, %d on disk\n", acksWhileFull, int(Entered().size()),
                int(InLog().size() + InEmergencyJournals().size()));
    EXPECT_EQ(acksWhileFull, 5);
    EXPECT_EQ(AcknowledgedNotOnDisk(acksWhileFull), QStringList());

    // Room again: polling goes on by itself, and the gate is open.
    disk.Lift();
    ASSERT_TRUE(WaitFor([&] { return analyzer.Acks() >= 7 && !Form->PollState.AckPending; }));
    ASSERT_TRUE(StopPolling());
    EXPECT_EQ(analyzer.Acks(), 7);
    EXPECT_FALSE(Withheld());
    EXPECT_EQ(Entered(), (QStringList{"20,00", "21,00", "22,00", "23,00", "24,00", "25,00", "26,00"}));
    EXPECT_EQ(InLog(), Entered()) << "every result in the log, once";
}

// Nothing can be written when the session ends: the next start says how
// many results were lost, never nothing. (No second one comes meanwhile:
// the fetch waits for the first one's acknowledgement.)
TEST_F(FullDisk, ResultsOnNoDiskAtAnEndAreCountedAtTheNextStart)
{
    Emulator::TEmulatorConfig config = AnalyzerConfig({20.0, 3.45, 8.5, 1028.0});
    config.NumberedResults = true; // only the newest analysis counts
    TTestAnalyzer analyzer(config);
    Create();
    ASSERT_TRUE(PollFirstResultInto(analyzer, "day.txt"));
    {
        TFileSizeLimit disk(64);
        ASSERT_TRUE(NextResult(analyzer));
        EXPECT_EQ(Entered().size(), 2);
        std::printf("nothing writable: %d acknowledged of %d results\n", analyzer.Acks(), int(Entered().size()));
        Form->FormEndSession();
        Form.reset();
    }
    Script->Calls.clear();
    Create();
    QStringList infos;
    for (const TDialogCall &call : Script->Calls)
        if (call.Kind == "Info")
            infos << call.Text;
    std::printf("the next start said: %s\n", qPrintable(infos.join(" / ")));
    EXPECT_TRUE(infos.join("\n").contains(
        "При прошлой работе программы результаты некуда было записать: потеряно результатов — 1."))
        << infos.join("\n").toStdString();
}

} // namespace
