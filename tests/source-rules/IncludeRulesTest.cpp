/*
 * Tests the include check three ways. A table of one-include snippets decides, by includer and
 * target, whether a finding must appear. A lone file name must be reported as not named from the
 * root. Finally every .cpp and .h under the tree's top folders, rooted at NIVARA_SOURCE_DIR, is
 * scanned, and all findings are gathered into one report.
 */
#include "tests/source-rules/IncludeRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The Exists used for the whole-tree scan: true only for a regular file under the root, so a path
// written relative to the including file's folder fails.
bool InTree(const std::string &RootRelative)
{
    return fs::is_regular_file(fs::path(NIVARA_SOURCE_DIR) / RootRelative);
}

TEST(IncludeRules, EachFloorIncludesOnlyFromBelowIt)
{
    struct Case {
        const char *File;
        const char *Include;
        bool Allowed;
    };
    // Storage and central may take nothing from another room, app/ rooms only from earlier ones,
    // tests anything, and bench may take tools but not tests.
    const Case cases[] = {
        {"storage/DurableFile.cpp", "storage/FileError.h", true},
        {"storage/DurableFile.cpp", "journal/JournalFile.h", false},
        {"serial/ComPort.cpp", "storage/FileError.h", true},
        {"serial/ComPort.cpp", "journal/JournalFile.h", false},
        {"serial/ComPort.cpp", "analyzer/Poller.h", false},
        {"analyzer/Poller.cpp", "serial/ComPort.h", true},
        {"analyzer/Poller.cpp", "journal/JournalFile.h", false},
        {"journal/JournalFile.cpp", "serial/ComPort.h", false},
        {"journal/JournalFile.cpp", "app/texts/ProgramTexts.h", false},
        {"central/CentralSender.cpp", "central/CentralRecords.h", true},
        {"central/CentralSender.cpp", "storage/DurableFile.h", false},
        {"central/CentralSender.cpp", "analyzer/AnalyzerNumber.h", false},
        {"central/CentralCheck.cpp", "app/texts/ProgramTexts.h", false},
        {"app/durability/ResultLog.cpp", "central/CentralSender.h", true},
        {"tools/nivara-central/main.cpp", "central/CentralAdmin.h", true},
        {"app/texts/ProgramTexts.cpp", "journal/JournalColumns.h", true},
        {"app/window/MainWindow.cpp", "app/durability/ResultLog.h", true},
        {"app/durability/ResultLog.cpp", "app/window/MainWindow.h", false},
        {"app/texts/ProgramTexts.cpp", "app/results/ResultEntry.h", false},
        {"app/forwarding/Outbox.cpp", "app/link/LinkRules.h", true},
        {"app/window/JournalSession.cpp", "app/forwarding/Outbox.h", true},
        {"app/forwarding/Outbox.cpp", "app/window/MainWindow.h", false},
        {"app/Nivara.cpp", "app/window/MainWindow.h", true},
        {"app/window/MainWindow.cpp", "tests/support/WaitFor.h", false},
        {"bench/journal/JournalBench.cpp", "tests/support/WaitFor.h", false},
        {"bench/journal/JournalBench.cpp", "tools/analyzer-emulator/FakeClock.h", true},
        {"tests/serial/ComPortTest.cpp", "app/window/MainWindow.h", true},
    };
    for (const Case &c : cases) {
        const std::string source = std::string("#include <QString>\n#include \"") + c.Include + "\"\n";
        // Exists always answers true, so only the floor rules decide; a captureless lambda
        // converts to the function pointer parameter.
        const auto found = FindIncludesAcrossFloors(c.File, source, [](const std::string &) { return true; });
        EXPECT_EQ(found.empty(), c.Allowed) << c.File << " -> " << c.Include;
        if (!found.empty()) {
            EXPECT_EQ(found[0].Line, 2);
        }
    }
}

TEST(IncludeRules, AnIncludeIsNamedFromTheTreesRoot)
{
    // Here any path with a slash counts as in the tree, so "JournalFile.h", though it sits beside
    // the includer, is the one finding.
    const auto found = FindIncludesAcrossFloors("journal/JournalFile.cpp", "#include \"JournalFile.h\"\n",
                                                [](const std::string &path) { return path.find('/') != path.npos; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Include, "JournalFile.h");
}

TEST(IncludeRules, TheTreeKeepsThem)
{
    const fs::path root = NIVARA_SOURCE_DIR;
    int files = 0;
    std::ostringstream report;
    for (const char *folder :
         {"storage", "serial", "analyzer", "journal", "central", "app", "tools", "bench", "tests"}) {
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // generic_string gives '/' separators on every platform, as RoomOf expects.
            const std::string path = fs::relative(entry.path(), root).generic_string();
            ++files;
            for (const TIncludeFinding &f : FindIncludesAcrossFloors(path, source, InTree))
                report << path << ":" << f.Line << ": \"" << f.Include << "\": " << f.Rule << "\n";
        }
    }
    // A wrong root would otherwise pass with nothing read; more than 100 files shows the tree was
    // found.
    EXPECT_GT(files, 100) << "the sources were not found under " << root;
    // Comparing the whole report with "" prints every finding of the scan in one failure message.
    EXPECT_EQ(report.str(), "") << "Includes that break the floors in CONTRIBUTING:\n" << report.str();
}

} // namespace
