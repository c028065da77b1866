// The window's side of polling without a window: what a hand-over puts into
// the journal and the log, the device number the poller is given, the state
// it goes on from after a restart, what the status bar reads, and no start
// while the window closes.

#include "app/window/PollingController.h"
#include "app/durability/JournalLog.h"
#include "app/window/JournalSession.h"
#include "tests/app/window/FormHarness.h"

namespace {

class PollingControllerTest : public ::testing::Test {
protected:
    PollingControllerTest()
    {
        Session.Document().SetJournalFileName(Dir.filePath("day.txt"));
        Session.RecoverOrStartLog(Dir.filePath("Nivara.log"), [](bool, const QString &) {});
        TPollingController::TWindow window;
        window.TypedDeviceNumber = [this] { return Typed; };
        window.CommitTypedDeviceNumber = [this] { ++Commits; };
        window.ShowPolling = [](bool) {};
        window.EnableCommands = [](bool) {};
        window.ShowError = [this](const QString &Text) { Errors << Text; };
        window.Closing = [this] { return Closing; };
        Controller = std::make_unique<TPollingController>(Poller, Session, PollState, std::move(window));
    }
    // A record as the poller hands it over.
    static TMeasResult Record(int Group, bool Repeated)
    {
        TMeasResult result{};
        result.DevNumber = 3;
        result.GroupNumber = uint8_t(Group);
        result.ValueCount = 1;
        result.Values[0] = TReal6::FromFloat(20.0);
        result.ResultTime = 45000.5;
        result.AckPending = true;
        result.Repeated = Repeated;
        return result;
    }

    QTemporaryDir Dir;
    std::shared_ptr<TDialogScript> Script = std::make_shared<TDialogScript>();
    TScriptedDialogs Dialogs{Script};
    TJournalSession Session{Dialogs, nullptr, [] {}, [] { return QString(); }};
    TPoller Poller;
    TMeasResult PollState{};
    long double Typed = 7.5L;
    int Commits = 0;
    bool Closing = false;
    QStringList Errors;
    std::unique_ptr<TPollingController> Controller;
};

} // namespace

TEST_F(PollingControllerTest, AHandOverEntersAFreshResultAndLogsEveryState)
{
    Poller.SetMeasResult(Record(1, false));
    Poller.SetLastReply({1, 2, 3});
    Controller->PutResult();
    EXPECT_EQ(Session.Document().Model().RowCount(), 3);
    EXPECT_EQ(Session.ResultsEntered(), 1);
    EXPECT_EQ(PollState.GroupNumber, 1);
    TResultLogContents log = ReadResultLog(Dir.filePath("Nivara.log"));
    ASSERT_EQ(log.Results(), 1);
    EXPECT_EQ(log.Poll->LastReply, QByteArray("\x01\x02\x03", 3));

    // The same analysis sent again enters nothing, but its state is logged.
    Poller.SetMeasResult(Record(1, true));
    Controller->PutResult();
    EXPECT_EQ(Session.Document().Model().RowCount(), 3);
    log = ReadResultLog(Dir.filePath("Nivara.log"));
    EXPECT_EQ(log.Results(), 1);
    EXPECT_TRUE(log.Poll->State.Repeated);

    // After a restart the poller goes on from the logged state.
    TPoller fresh;
    PollState = {};
    TPollingController again(fresh, Session, PollState, {});
    again.GoOnFrom(*log.Poll);
    EXPECT_TRUE(PollState.Repeated);
    EXPECT_EQ(fresh.MeasResult().GroupNumber, 1);
    EXPECT_EQ(fresh.LastReply(), (std::vector<uint8_t>{1, 2, 3}));
}

// A fetch may drop the acknowledgement owed only once the log says that
// nothing is owed; the window's state follows then, and only then: a log
// that cannot be written answers no, and the acknowledgement stays owed.
TEST_F(PollingControllerTest, AnAcknowledgementDroppedIsLoggedBeforeTheFetchThatDropsIt)
{
    QFile notAFolder(Dir.filePath("logs"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    TJournalSession broken{Dialogs, nullptr, [] {}, [] { return QString(); }};
    broken.Document().SetJournalFileName(Dir.filePath("other.txt"));
    broken.RecoverOrStartLog(Dir.filePath("logs/Nivara.log"), [](bool, const QString &) {});
    TPoller brokenPoller;
    TMeasResult brokenState{};
    TPollingController onBroken(brokenPoller, broken, brokenState, {});

    const struct {
        const char *Name;
        TPoller &Poller;
        TPollingController &Controller;
        TMeasResult &State;
        bool OnDisk;
    } cases[] = {
        {"the log written", Poller, *Controller, PollState, true},
        {"the log failing", brokenPoller, onBroken, brokenState, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Poller.SetMeasResult(Record(1, false));
        c.Poller.SetLastReply({1, 2, 3});
        c.Controller.PutResult();
        TMeasResult dropped = Record(1, false);
        dropped.AckPending = false;
        c.Poller.SetMeasResult(dropped);
        EXPECT_EQ(c.Controller.DropAck(), c.OnDisk);
        EXPECT_EQ(c.State.AckPending, !c.OnDisk);
    }
    const TResultLogContents log = ReadResultLog(Dir.filePath("Nivara.log"));
    ASSERT_TRUE(log.Poll.has_value());
    EXPECT_FALSE(log.Poll->State.AckPending);
    EXPECT_EQ(log.Poll->LastReply, QByteArray("\x01\x02\x03", 3));
}

TEST_F(PollingControllerTest, TheDeviceNumberAndTheLinkAsTheWindowShowsThem)
{
    // 7.5 rounds half to even, as the field shows it.
    Controller->GetDevNumber();
    EXPECT_EQ(Poller.MeasResult().DevNumber, 8);
    EXPECT_EQ(PollState.DevNumber, 8);

    Poller.SetPortName(Dir.filePath("no-such-port"));
    const TLinkInput in = Controller->LinkInput();
    EXPECT_FALSE(in.Active);
    EXPECT_FALSE(in.PortPresent);
    EXPECT_EQ(in.DevNumber, 8);

    // Closing: the button starts nothing, and nothing is committed.
    Closing = true;
    Controller->Toggle();
    EXPECT_FALSE(Poller.Active());
    EXPECT_EQ(Commits, 0);
}
