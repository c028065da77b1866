// Connection strings: the link's defaults where the string is silent, its
// own values where it speaks, and strings written back that libpq reads as
// they were meant; the password file's escapes.

#include "central/CentralConnInfo.h"
#include "central/CentralError.h"

#include <gtest/gtest.h>

namespace {

// Tests the connection-string helpers. ParseCentralConnInfo reads key/value and URI strings,
// WithCentralDefaults adds the link's settings only for keywords the string leaves out, and
// CentralConnValue looks one up. FormatCentralConnInfo must write strings that parse back to the
// same values. Unreadable strings must throw ECentral with TCentralProblem::Other and a message.
// CentralPgpassLine must escape colons and backslashes in each field.
TEST(CentralConnInfo, DefaultsFillOnlyWhatTheStringLeavesOut)
{
    struct Case {
        const char *ConnInfo;
        const char *Keyword;
        const char *Expected;
    };
    // options is merged, not replaced: '-c search_path=x' gains ' -c statement_timeout=30000',
    // while a string that already sets statement_timeout keeps its own and gets none added.
    // client_encoding is the one default that overrides the string.
    const Case cases[] = {
        {"host=central dbname=nivara", "connect_timeout", "10"},
        {"host=central connect_timeout=3", "connect_timeout", "3"},
        {"postgresql://central/nivara?connect_timeout=4", "connect_timeout", "4"},
        {"postgresql://central/nivara", "host", "central"},
        {"postgresql://central/nivara", "dbname", "nivara"},
        {"host=central", "keepalives", "1"},
        {"host=central", "keepalives_idle", "30"},
        {"host=central keepalives_idle=5", "keepalives_idle", "5"},
        {"host=central", "keepalives_interval", "10"},
        {"host=central", "keepalives_count", "3"},
        {"host=central", "application_name", "nivara"},
        {"host=central application_name=probe", "application_name", "probe"},
        {"host=central", "options", "-c statement_timeout=30000"},
        {"host=central options='-c search_path=x'", "options", "-c search_path=x -c statement_timeout=30000"},
        {"host=central options='-c statement_timeout=5000'", "options", "-c statement_timeout=5000"},
        // What is sent is UTF-8, whatever the string asks.
        {"host=central client_encoding=WIN1251", "client_encoding", "UTF8"},
    };
    // Each case goes parse, then defaults, then lookup, so URI and key/value forms are checked
    // through the same path.
    for (const Case &c : cases)
        EXPECT_EQ(CentralConnValue(WithCentralDefaults(ParseCentralConnInfo(QString::fromUtf8(c.ConnInfo))),
                                   QString::fromUtf8(c.Keyword)),
                  QString::fromUtf8(c.Expected))
            << c.ConnInfo << " " << c.Keyword;
}

TEST(CentralConnInfo, AWrittenStringReadsBackAsItWasMeant)
{
    // Values picked to need quoting or escaping when written: spaces and Cyrillic in dbname, an
    // apostrophe in user, backslashes in a Windows path, a space and an equals sign in options.
    const TCentralConnParams params = {
        {QStringLiteral("host"), QStringLiteral("central.example")},
        {QStringLiteral("port"), QStringLiteral("5433")},
        {QStringLiteral("dbname"), QStringLiteral("молоко и сыр")},
        {QStringLiteral("user"), QStringLiteral("it's")},
        {QStringLiteral("sslrootcert"), QStringLiteral("C:\\Nivara\\ca.crt")},
        {QStringLiteral("options"), QStringLiteral("-c a=b")},
    };
    const QString written = FormatCentralConnInfo(params);
    // Every value must come back as given, so the quoting and escaping are undone exactly.
    for (const TCentralConnParam &param : params)
        EXPECT_EQ(CentralConnValue(ParseCentralConnInfo(written), param.Keyword), param.Value) << written.toStdString();
    // Keywords are written in the given order, and plain values such as these stay unquoted.
    EXPECT_TRUE(written.startsWith(QLatin1String("host=central.example port=5433 "))) << written.toStdString();
}

TEST(CentralConnInfo, AStringLibpqCannotReadIsAProblemOfItsOwn)
{
    // An unknown keyword, an unclosed quote and a broken URI host: three different ways a string
    // can be unreadable.
    for (const char *bad : {"host=central nosuchkey=1", "host='central", "postgresql://[central/x"}) {
        try {
            ParseCentralConnInfo(QString::fromUtf8(bad));
            // Reached only when parsing did not throw.
            ADD_FAILURE() << bad << " was read";
        } catch (const ECentral &error) {
            EXPECT_EQ(error.Problem(), TCentralProblem::Other) << bad;
            EXPECT_FALSE(error.Message().isEmpty()) << bad;
        }
    }
}

TEST(CentralConnInfo, PgpassLinesEscapeColonAndBackslash)
{
    EXPECT_EQ(CentralPgpassLine(QStringLiteral("central"), QStringLiteral("5432"), QStringLiteral("nivara"),
                                QStringLiteral("nivara_1"), QStringLiteral("Ab1")),
              QStringLiteral("central:5432:nivara:nivara_1:Ab1"));
    // The dbname literal holds one backslash, which is written back as two; each colon in the IPv6
    // host and in the password gets a backslash before it, so p:w becomes p\:w, while port and
    // user pass unchanged.
    EXPECT_EQ(CentralPgpassLine(QStringLiteral("fe80::1"), QStringLiteral("5432"), QStringLiteral("d\\b"),
                                QStringLiteral("u"), QStringLiteral("p:w")),
              QStringLiteral("fe80\\:\\:1:5432:d\\\\b:u:p\\:w"));
}

} // namespace
