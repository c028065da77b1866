// TNumberEdit under real key and focus events in an offscreen window.

#include "app/window/NumberEdit.h"
#include "app/window/AppError.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Type = TNumberEditType;

// Russian uses a comma as its decimal point, so most cases run with a comma separator, and the C
// locale is used where a dot is needed.
const QLocale RussianLocale(QLocale::Russian, QLocale::Russia);

// Beep is counted here instead of sounded, so tests can check whether a rejected commit beeped;
// tests reset Beeps themselves.
class BeepCountingEdit : public TNumberEdit {
public:
    int Beeps = 0;

protected:
    void Beep() override { ++Beeps; }
};

// A window with the field and a second box to take the focus away.
class NumberEditTest : public ::testing::Test {
protected:
    // The locale is set before the field is created, so the field shows its first value with a
    // comma. Errors go to the list instead of a box. The window must be active before focus events
    // reach its widgets. The setup ends with the focus on the other box, so the first Enter is a
    // real entry.
    void SetUp() override
    {
        QLocale::setDefault(RussianLocale);
        // The previous sink is kept so TearDown can put it back; while the test runs, each
        // reported error text is appended to errors.
        previousSink = SetApplicationErrorSink([this](const QString &text) { errors << text; });
        auto *layout = new QVBoxLayout(&window);
        edit = new BeepCountingEdit;
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
    }

    // Restoring the sink and the C locale keeps later tests in the same binary free of this
    // fixture's settings.
    void TearDown() override
    {
        SetApplicationErrorSink(previousSink);
        QLocale::setDefault(QLocale::c());
    }

    // Tab is a real entry and a real leaving, unlike the popup and window-activation reasons that
    // later tests show do not commit.
    void Enter() { edit->setFocus(Qt::TabFocusReason); }
    void Leave() { other->setFocus(Qt::TabFocusReason); }

    // Focuses the field and gives it `marked` as text: "|" marks the caret,
    // "[...]" the selection; without a mark the caret stands at the end.
    void Prepare(Type type, QString marked)
    {
        // The text and selection are set after the focus-in, so the whole-text selection made on
        // entry is replaced by the marked one.
        edit->SetEntryRequired(type);
        Enter();
        // The positions are taken before the marks are removed. For "6553[5]", open is 4 and close
        // is 6; the text becomes "65535" and the selection starts at 4 with length 6-4-1 = 1,
        // which is "5". The 1 accounts for the '[' that came before ']'.
        const qsizetype caret = marked.indexOf(u'|');
        const qsizetype open = marked.indexOf(u'[');
        const qsizetype close = marked.indexOf(u']');
        marked.remove(u'|').remove(u'[').remove(u']');
        edit->setText(marked);
        if (open >= 0)
            edit->setSelection(open, close - open - 1);
        else
            edit->setCursorPosition(caret >= 0 ? caret : marked.size());
        // Errors from setup are dropped, so Check sees only those caused by the typed keys.
        errors.clear();
    }

    QWidget window;
    BeepCountingEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    QStringList errors;
    ApplicationErrorSink previousSink;
};

// This is the exact message text the field reports when a candidate text does not convert to an
// integer.
QString ConversionError(const char *candidate)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(candidate));
}

struct TypingCase {
    const char *before; // text with caret "|" or selection "[...]"
    const char *keys;   // typed one by one
    const char *after;
    // Null means the keys must be refused or accepted without any error.
    const char *badCandidate = nullptr; // expected in the conversion error
};

class TypingTest : public NumberEditTest {
protected:
    // Only before and after are localized. The keys are typed as written, so "." and "," are both
    // tried as separator keys in every locale.
    void Check(Type type, const TypingCase &c, QChar separator = u',')
    {
        const auto localized = [separator](const char *text) {
            return QString::fromUtf8(text).replace(u',', separator);
        };
        SCOPED_TRACE(QStringLiteral("%1 + %2").arg(localized(c.before), QString::fromUtf8(c.keys)).toStdString());
        Prepare(type, localized(c.before));
        // Each character arrives as its own press and release, so every key passes through the
        // field's filter with the text left by the previous one.
        QTest::keyClicks(edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit->text(), localized(c.after));
        // When badCandidate is set, exactly one error is expected, naming the text the refused key
        // would have produced.
        EXPECT_EQ(errors, c.badCandidate ? QStringList{ConversionError(c.badCandidate)} : QStringList{});
    }
};

// A digit that would push the value past 65535 is refused silently; for "|0000" plus "7", the
// candidate "70000" is too large. Only candidates that do not convert at all, such as one beyond
// 32 bits or one containing a letter, raise the error.
TEST_F(TypingTest, WordValue)
{
    const TypingCase cases[] = {
        {"", "65535", "65535"},
        {"65535", "5", "65535"},
        {"|0000", "7", "0000"},
        {"|65535", "0", "065535"},
        {"6553[5]", "6", "65535"},
        {"[65535]", "9", "9"},
        {"1|2", "-.,a ", "12"},
        {"|12", "-.,a", "12"},
        {"", "1\r2", "12"},
        // Pasted text: no digit in front of a minus, but one after it.
        {"|-5", "1", "-5"},
        {"-5", "1", "-51"},
        // Beyond 32 bits, or not a number at all: the error box, nothing typed.
        {"|0000000000", "7", "0000000000", "70000000000"},
        {"12a", "3", "12a", "12a3"},
    };
    for (const auto &c : cases)
        Check(Type::wordvalue, c);
}

// At the edges of -32768..32767, the digit that would cross the range is refused, so "-32769"
// stops at "-3276". A minus typed at the start is let in even before another minus; a digit after
// that gives a text that fails to convert.
TEST_F(TypingTest, IntegerValue)
{
    const TypingCase cases[] = {
        {"", "-32768", "-32768"}, {"", "-32769", "-3276"}, {"", "32767", "32767"},      {"", "32768", "3276"},
        {"|5", "-", "-5"},        {"5", "-", "5"},         {"|-5", "3", "-5"},          {"[-]5", "3", "35"},
        {"12", ".,", "12"},       {"|-5", "-", "--5"},     {"--5", "1", "--5", "--51"},
    };
    for (const auto &c : cases)
        Check(Type::integervalue, c);
}

// The eleventh typed zero-led digit is refused although the candidate would be just 1, while the
// ten-digit extremes of the signed 32-bit range pass.
TEST_F(TypingTest, LongIntValue)
{
    const TypingCase cases[] = {
        {"", "2147483647", "2147483647"},
        {"", "-2147483648", "-2147483648"},
        {"", "2147483648", "214748364"},
        {"", "-2147483649", "-214748364"},
        {"", "00000000001", "0000000000"},
        {"", "9999999999", "999999999"},
        {"|1", "-", "-1"},
        {"1", "-", "1"},
    };
    for (const auto &c : cases)
        Check(Type::longintvalue, c);
}

// Texts are written with a comma and compared with the locale's separator.
TEST_F(TypingTest, FloatingPointValueInBothLocales)
{
    const TypingCase cases[] = {
        {"", "3.5", "3,5"},
        {"", "3,5", "3,5"},
        {"3,5", ".", "3,5"},
        {"3[,]5", ".", "3,5"},
        {"[3,]5", ",", ",5"},
        {"3,[5]", ",", "3,5"},
        {"1|2", ",", "1,2"},
        {"", "-1.5", "-1,5"},
        {"1", "-a", "1"},
        {"|-5", "9", "-5"},
        {"", "123456789012345", "123456789012345"},
    };
    for (const QLocale &locale : {RussianLocale, QLocale::c()}) {
        // The field picks up the changed default locale without being recreated.
        QLocale::setDefault(locale);
        for (const auto &c : cases)
            Check(Type::floatingpointvalue, c, locale.decimalPoint().front());
    }
}

struct CommitCase {
    Type type;
    const char *typed; // written with a comma for the separator
    const char *shown;
    // This is the value read on leaving. For a word field it can keep a fraction the display
    // rounds off, as with "2,5" shown as "3".
    long double value;
    bool beep = false;
};

// Leaving the field reads whatever it holds, typed or pasted, whatever the
// entry type; text that is no number beeps and brings the old number back.
TEST_F(NumberEditTest, LeavingTheFieldCommitsItsText)
{
    // Each refused text brings back 2.5, the value set before entry, so it shows as "2,50".
    // "70000" is taken on leaving although typing would refuse it beyond 65535.
    const CommitCase cases[] = {
        {Type::wordvalue, "007", "7", 7},
        {Type::wordvalue, "", "0", 0},
        {Type::wordvalue, "12a3", "123", 123},
        {Type::wordvalue, "-5", "-5", -5},
        {Type::wordvalue, "(5)", "-5", -5},
        {Type::wordvalue, "70000", "70000", 70000},
        {Type::wordvalue, "2,5", "3", 2.5},
        {Type::floatingpointvalue, "3,5", "3,50", 3.5},
        {Type::floatingpointvalue, ",5", "0,50", 0.5},
        {Type::floatingpointvalue, "5,", "5,00", 5},
        {Type::floatingpointvalue, "-,5", "-0,50", -0.5},
        {Type::floatingpointvalue, ",", "2,50", 2.5, true},
        {Type::floatingpointvalue, "1,2,3", "2,50", 2.5, true},
    };
    for (const QLocale &locale : {RussianLocale, QLocale::c()}) {
        QLocale::setDefault(locale);
        const QChar separator = locale.decimalPoint().front();
        for (const auto &c : cases) {
            const QString typed = QString::fromUtf8(c.typed).replace(u',', separator);
            SCOPED_TRACE(typed.toStdString());
            // Setting the type first makes SetValue format 2.5 for that type; Beeps is cleared
            // only after that, so only the leaving is counted.
            edit->SetEntryRequired(c.type);
            edit->SetValue(2.5);
            edit->Beeps = 0;
            Prepare(c.type, typed);
            Leave();
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown).replace(u',', separator));
            EXPECT_EQ(edit->Value(), c.value);
            EXPECT_EQ(edit->Beeps, c.beep ? 1 : 0);
        }
    }
}

// sendEvent delivers the focus-out without moving the real focus, so the field still holds it when
// Leave runs later.
TEST_F(NumberEditTest, CommitEditingEndsAnEditingThatNoFocusChangeEnds)
{
    // The window loses its activation while the number is being typed: the
    // focus-out that follows does not commit, so the owner commits itself.
    int exits = 0;
    edit->OnExit = [&](QObject *) { ++exits; };
    Prepare(Type::wordvalue, "015");
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(edit, &deactivated);
    EXPECT_EQ(exits, 0);
    // Reading "015" gives 15, reformats the text to "15" and fires OnExit once.
    edit->CommitEditing();
    EXPECT_EQ(edit->Value(), 15);
    EXPECT_EQ(edit->text(), "15");
    EXPECT_EQ(exits, 1);
    edit->CommitEditing(); // nothing left to commit
    EXPECT_EQ(exits, 1);
    // The next entry is a fresh one: the value is saved and all is selected.
    Leave();
    Enter();
    EXPECT_EQ(edit->SavedValue(), 15);
    EXPECT_EQ(edit->selectedText(), "15");
}

// Entering selects all of the text, so the first typed digit replaces the whole number.
TEST_F(NumberEditTest, EscapeRestoresTheNumberAtEntryAndKeepsTheFocus)
{
    edit->SetEntryRequired(Type::wordvalue);
    edit->SetValue(42);
    Enter();
    EXPECT_EQ(edit->selectedText(), "42");
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(edit->Value(), 42) << "typing alone does not change Value";

    // Escape puts back the value saved at entry and selects it again, while the field keeps the
    // focus.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "42");
    EXPECT_EQ(edit->selectedText(), "42");
    EXPECT_TRUE(edit->hasFocus());

    // Escape goes back to the number at this entry, not an earlier one.
    QTest::keyClicks(edit, "15");
    Leave();
    Enter();
    QTest::keyClicks(edit, "9");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Value(), 15);
    EXPECT_EQ(edit->SavedValue(), 15);
}

// Assigning the value the field already holds leaves the typed "77" in place; only a different
// value reformats the text.
TEST_F(NumberEditTest, AssigningTheSameValueLeavesTheTypedText)
{
    edit->SetEntryRequired(Type::wordvalue);
    edit->SetValue(5);
    Prepare(Type::wordvalue, "77");
    edit->SetValue(5);
    EXPECT_EQ(edit->text(), "77");
    edit->SetValue(6);
    EXPECT_EQ(edit->text(), "6");
}

// "123", then Left and Backspace, gives "13"; Home and Delete give "3". Shift+End selects the "3",
// Ctrl+Insert copies it and Backspace clears it. Return leaves the empty text unformatted, and
// Shift+Insert pastes the "3" back.
TEST_F(NumberEditTest, KeysWithoutCharactersEditAsInAnyTextBox)
{
    Prepare(Type::wordvalue, "123");
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "13");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "3");
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(edit->selectedText(), "3");
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "3");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "3");
}

// Ctrl+letter types a control character (Ctrl+V is 22), which the filter
// drops: the clipboard and undo shortcuts do nothing here, and the handler
// sees the dropped key as a null character.
TEST_F(NumberEditTest, ControlLettersAreDroppedByTheFilter)
{
    // The clipboard holds "9" so that any paste or copy would show in the text or on the
    // clipboard.
    QApplication::clipboard()->setText("9");
    Prepare(Type::wordvalue, "1[2]3");
    QList<QChar> keys;
    edit->OnKeyPress = [&](QObject *, QChar &key) { keys << key; };
    for (const Qt::Key letter : {Qt::Key_V, Qt::Key_X, Qt::Key_C, Qt::Key_A, Qt::Key_Z}) {
        QTest::keyClick(edit, letter, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), "123") << QKeySequence(letter).toString().toStdString();
        EXPECT_EQ(edit->selectedText(), "2");
        EXPECT_EQ(QApplication::clipboard()->text(), "9");
    }
    // One null character reached the handler for each of the five shortcuts.
    EXPECT_EQ(keys, QList<QChar>(5, QChar()));
}

// The context menu takes the focus for a moment; that is no leaving, so a
// paste through it lands in the typed text and is read on the real exit.
TEST_F(NumberEditTest, PasteThroughTheContextMenuIsReadOnLeaving)
{
    // The popup-reason focus-out and focus-in neither commit nor start a new entry, so the value
    // stays 9 and "12" is not reselected.
    edit->SetValue(9);
    Prepare(Type::wordvalue, "12");
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &in);
    EXPECT_EQ(edit->Value(), 9);
    EXPECT_EQ(edit->text(), "12");

    QApplication::clipboard()->setText("a3");
    // paste bypasses the key filter, so the letter gets in; on leaving, "12a3" is read as 123, as
    // in the commit cases.
    edit->paste();
    EXPECT_EQ(edit->text(), "12a3");
    Leave();
    EXPECT_EQ(edit->Value(), 123);
}

// The committed string is filtered like typed keys: the letter and the minus after a digit are
// dropped.
TEST_F(NumberEditTest, InputMethodTextPassesTheFilter)
{
    Prepare(Type::wordvalue, "");
    QInputMethodEvent commit;
    commit.setCommitString("1a-2");
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), "12");
}

// The log shows that entry sees the new field's "0" selected. The handler receives '5' (53) and
// turns it into '6' before the change fires. The letter reaches the handler already nulled by the
// filter. The '8' (56) is nulled by the handler, so it makes no change, and exit reads 6.
TEST_F(NumberEditTest, EventsFireWithTheFieldInItsNewState)
{
    QStringList log;
    edit->SetEntryRequired(Type::wordvalue);
    edit->OnChange = [&](QObject *) { log << "change " + edit->text(); };
    edit->OnEnter = [&](QObject *) { log << "enter " + edit->selectedText(); };
    edit->OnExit = [&](QObject *) { log << QStringLiteral("exit %1").arg(double(edit->Value())); };
    edit->OnKeyPress = [&](QObject *sender, QChar &key) {
        EXPECT_EQ(sender, edit);
        log << QStringLiteral("key %1").arg(key.unicode());
        if (key == u'5')
            key = u'6';
        if (key == u'8')
            key = QChar();
    };
    Enter();
    QTest::keyClicks(edit, "5a8");
    Leave();
    EXPECT_EQ(log, (QStringList{"enter 0", "key 53", "change 6", "key 0", "key 56", "exit 6"}));
}

// The exception stops the key before it is typed, and its message reaches the sink unchanged.
TEST_F(NumberEditTest, FailingHandlerReachesTheErrorSinkAndStopsTheKey)
{
    edit->SetEntryRequired(Type::wordvalue);
    edit->OnKeyPress = [](QObject *, QChar &) { throw std::runtime_error("Ошибка обработчика"); };
    Prepare(Type::wordvalue, "");
    QTest::keyClicks(edit, "1");
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(errors, QStringList{"Ошибка обработчика"});
}

TEST_F(NumberEditTest, NewFieldDefaultsAndEntryTypeResetsTheFormat)
{
    // This field is never shown or focused, so only construction, formatting and type changes are
    // checked.
    TNumberEdit fresh;
    EXPECT_EQ(fresh.EntryRequired(), Type::floatingpointvalue);
    EXPECT_EQ(fresh.DisplayFormat(), "0.00;-0.00");
    EXPECT_EQ(fresh.text(), "0,00");
    EXPECT_TRUE(fresh.alignment() & Qt::AlignRight);
    EXPECT_EQ(fresh.size(), QSize(121, 25));

    fresh.SetValue(3.14159);
    // Changing the format reformats the current value at once: 3.14159 with three decimals gives
    // "3,142".
    fresh.SetDisplayFormat("0.000");
    EXPECT_EQ(fresh.text(), "3,142");
    // A new entry type replaces the format with that type's default, while the value stays
    // 3.14159, so switching back to floating point under the C locale shows "3.14".
    fresh.SetEntryRequired(Type::wordvalue);
    EXPECT_EQ(fresh.DisplayFormat(), "0;-0");
    EXPECT_EQ(fresh.text(), "3");

    QLocale::setDefault(QLocale::c());
    fresh.SetEntryRequired(Type::floatingpointvalue);
    EXPECT_EQ(fresh.text(), "3.14");
}

struct FormatCase {
    const char *format;
    long double value;
    const char *shown; // with a comma as separator
};

// Sections are positive;negative;zero. Halves round away from zero, so 2.5 gives 3 and -2.5 gives
// -3. A negative value that rounds to zero prints without a sign, or with the zero section when
// there is one, as 0.2 does. "#" digits are dropped when they are zero, quoted text is copied, and
// parentheses stand in for the minus.
TEST(FormatValue, SectionsDigitsAndHalfAwayFromZero)
{
    const FormatCase cases[] = {
        {"0;-0", 7, "7"},
        {"0;-0", -7, "-7"},
        {"0;-0", 2.5, "3"},
        {"0;-0", -2.5, "-3"},
        {"0;-0", 0.4, "0"},
        {"0;-0", -0.4, "0"},
        {"0;-0", 65535, "65535"},
        {"0.00;-0.00", 3.14159L, "3,14"},
        {"0.00;-0.00", 0, "0,00"},
        {"0.00;-0.00", -1.005L, "-1,01"},
        {"0.00;-0.00", 2.675L, "2,68"},
        {"0.00;-0.00", 9.999, "10,00"},
        {"0.00;-0.00", -0.001, "0,00"},
        {"0.00;-0.00", 0.000001, "0,00"},
        {"0.00", -3.5, "-3,50"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 1, "1"},
        {"000", 7, "007"},
        {"0 'кг';(0 'кг');'нет'", -5, "(5 кг)"},
        {"0 'кг';(0 'кг');'нет'", 0.2, "нет"},
    };
    // The separator comes from the argument, not from the locale, so both are checked against the
    // same cases.
    for (const QChar separator : {QChar(u','), QChar(u'.')}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.format) + " " + c.shown);
            EXPECT_EQ(numedit::FormatValue(c.value, QString::fromUtf8(c.format), separator),
                      QString::fromUtf8(c.shown).replace(u',', separator));
        }
    }
}

// NaN, infinities and values too large for fixed notation ignore the format, and an empty format
// prints the plain number with the given separator.
TEST(FormatValue, NumbersWithoutFixedNotation)
{
    EXPECT_EQ(numedit::FormatValue(NAN, "0", u','), "NAN");
    EXPECT_EQ(numedit::FormatValue(-INFINITY, "0", u','), "-INF");
    EXPECT_EQ(numedit::FormatValue(1e30L, "0", u','), "1E+30");
    EXPECT_EQ(numedit::FormatValue(1.5, "", u','), "1,5");
}

} // namespace
