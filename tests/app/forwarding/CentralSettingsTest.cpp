// NivaraCentral.ini: what is read from it, and that setting the link keeps
// every other byte a person put there.

#include "app/forwarding/CentralSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The cases show what the parser accepts: a leading UTF-8 byte-order mark is skipped, the section
// and key names match in any case, spaces around keys and values are trimmed, lines starting with
// a semicolon are skipped, keys in other sections or before any section are ignored, and a value
// keeps every '=', quote and comma after the key's first '='.
TEST(CentralSettings, ReadsTheSectionsKeysInAnyCaseAndNothingElse)
{
    const struct {
        const char *Bytes;
        TCentralSettings Expected;
    } cases[] = {
        {"", {}},
        {"[Central]\nStation=Лаборатория\nDatabase=host=db dbname=nivara\n", {"Лаборатория", "host=db dbname=nivara"}},
        {"\xEF\xBB\xBF[central]\r\n station = A \r\n DATABASE = postgresql://db/nivara?sslmode=verify-full \r\n",
         {"A", "postgresql://db/nivara?sslmode=verify-full"}},
        {"[Other]\nDatabase=x\n[Central]\n; Database=commented\nStation=B\n", {"B", ""}},
        {"Database=outside any section\n", {}},
        {"[Central]\nDatabase=options='-c a=b,c'\n", {"", "options='-c a=b,c'"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(ParseCentralSettings(QByteArray(c.Bytes)), c.Expected);
    }
    // Enabled depends on Database alone: a value of only spaces is off even with a station named,
    // and an empty station still counts as on.
    EXPECT_FALSE((TCentralSettings{"A", "  "}.Enabled()));
    EXPECT_TRUE((TCentralSettings{"", "host=db"}.Enabled()));
}

TEST(CentralSettings, SettingKeepsEveryOtherLineAndTheFilesLineEnds)
{
    // Old bytes and the exact bytes expected after writing. Station is changed where it stands,
    // unknown keys and comments stay, and a missing Database goes at the end of the section before
    // its blank line. A missing section is added after a blank line using the file's own line
    // ends. An upper-case DATABASE line is rewritten under the written key name, while the
    // byte-order mark and the header's case are kept.
    const struct {
        const char *Old;
        const char *New;
    } cases[] = {
        {"", nullptr}, // the system's line ends: checked below by reading back
        {"; set by the administrator\r\n[Central]\r\nStation=Old\r\nExtra=1\r\n\r\n[Other]\r\nK=V\r\n",
         "; set by the administrator\r\n[Central]\r\nStation=Ферма 2\r\nExtra=1\r\nDatabase=host=db\r\n\r\n[Other]\r\n"
         "K=V\r\n"},
        {"[Other]\nK=V\n", "[Other]\nK=V\n\n[Central]\nStation=Ферма 2\nDatabase=host=db\n"},
        {"\xEF\xBB\xBF[CENTRAL]\nDATABASE=old\n", "\xEF\xBB\xBF[CENTRAL]\nDatabase=host=db\nStation=Ферма 2\n"},
    };
    const TCentralSettings settings{"Ферма 2", "host=db"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Old);
        const QByteArray written = WithCentralSettings(QByteArray(c.Old), settings);
        // An empty file has no line ends to follow, so its bytes are not pinned; only the
        // read-back and the repeated write are checked.
        if (c.New) {
            EXPECT_EQ(written, QByteArray(c.New));
        }
        EXPECT_EQ(ParseCentralSettings(written), settings);
        // Writing the same settings over the result must return it byte for byte, so repeated
        // saves leave the file untouched.
        EXPECT_EQ(WithCentralSettings(written, settings), written) << "setting again changes nothing";
    }
}

TEST(CentralSettings, NoFileIsTheLinkOffAndAWriteMakesOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // From a main file named Nivara.Ini, the settings file goes in the same folder as
    // NivaraCentral.ini.
    const QString file = CentralSettingsFileName(dir.filePath("Nivara.Ini"));
    EXPECT_EQ(file, dir.filePath("NivaraCentral.ini"));
    // A file that does not exist yet reads as the link off.
    EXPECT_FALSE(ReadCentralSettings(file).Enabled());
    WriteCentralSettings(file, {"Станция 1", "host=127.0.0.1 user=station_1"});
    EXPECT_EQ(ReadCentralSettings(file), (TCentralSettings{"Станция 1", "host=127.0.0.1 user=station_1"}));
}
