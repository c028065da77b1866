/*
 * Checks each quoted include of a source file against the layering of the tree.
 * FindIncludesAcrossFloors reads the file line by line and asks the caller's Exists whether the
 * included path is a file named from the root. It then gives the rooms RoomOf finds for both paths
 * to Forbidden, which returns an empty string when the include is allowed and the reason
 * otherwise. Subsystems take their allowed targets from the Floors table, and app/'s rooms take
 * theirs from their order in kAppRooms. Angle-bracket includes are never looked at.
 */
#include "tests/source-rules/IncludeRules.h"

#include <algorithm>
#include <array>
#include <regex>
#include <sstream>

namespace {

// app/'s rooms, in the order in which they may use one another: a room
// includes only from itself and the rooms before it.
constexpr std::array<const char *, 8> kAppRooms = {"app/texts", "app/results",    "app/settings", "app/durability",
                                                   "app/link",  "app/forwarding", "app/report",   "app/window"};

// The subsystems below app/ and what each may include besides itself.
struct TFloor {
    // Room is a top folder's name; Below lists the other rooms it may include, so an empty Below
    // allows only its own room.
    const char *Room;
    std::vector<std::string> Below;
};
const std::vector<TFloor> &Floors()
{
    static const std::vector<TFloor> floors = {
        {"storage", {}},          {"serial", {"storage"}}, {"analyzer", {"serial", "storage"}},
        {"journal", {"storage"}}, {"central", {}},
    };
    return floors;
}

int AppRank(const std::string &Room)
{
    const auto it = std::find(kAppRooms.begin(), kAppRooms.end(), Room);
    // Gives -1 for anything outside the list, "app" itself and the subsystems included.
    return it == kAppRooms.end() ? -1 : static_cast<int>(it - kAppRooms.begin());
}

bool IsSubsystem(const std::string &Room)
{
    return std::any_of(Floors().begin(), Floors().end(), [&](const TFloor &f) { return Room == f.Room; });
}

// Empty when From may include a header in room To, else why not.
std::string Forbidden(const std::string &From, const std::string &To)
{
    // Order matters: same room, tests and tools pass before any other rule, so a test may include
    // app/window.
    if (From == To || From == "tests" || From == "tools")
        return {};
    if (From == "bench")
        return To == "tests" ? "the benchmarks include a test header" : std::string{};
    if (To == "tests" || To == "tools" || To == "bench")
        return From + " is part of the program and may not include from " + To;
    // A subsystem's rule is final: anything outside its Below, app/ rooms included, is refused
    // here.
    for (const TFloor &floor : Floors()) {
        if (From != floor.Room)
            continue;
        if (std::find(floor.Below.begin(), floor.Below.end(), To) != floor.Below.end())
            return {};
        return From + " may not include from " + To;
    }
    if (From == "app")
        return {};
    // Any app/ room may use every subsystem.
    if (IsSubsystem(To))
        return {};
    const int fromRank = AppRank(From), toRank = AppRank(To);
    // For example, app/window (rank 7) including from app/durability (rank 3) passes because 3 <
    // 7; the reverse fails. A room outside kAppRooms has rank -1 and always fails.
    if (fromRank >= 0 && toRank >= 0 && toRank < fromRank)
        return {};
    return From + " comes before " + To + " among app/'s rooms and may not include from it";
}

} // namespace

// For example, "app/window/MainWindow.cpp" gives "app/window", "app/Nivara.cpp" gives "app",
// "serial/ComPort.cpp" gives "serial", and a path without '/' gives "".
std::string RoomOf(const std::string &Path)
{
    const size_t slash = Path.find('/');
    if (slash == std::string::npos)
        return {};
    const std::string top = Path.substr(0, slash);
    if (top != "app")
        return top;
    const size_t second = Path.find('/', slash + 1);
    return second == std::string::npos ? "app" : Path.substr(0, second);
}

std::vector<TIncludeFinding> FindIncludesAcrossFloors(const std::string &Path, const std::string &Source,
                                                      bool (*Exists)(const std::string &))
{
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    const std::string from = RoomOf(Path);
    std::vector<TIncludeFinding> found;
    std::istringstream lines(Source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include))
            continue;
        const std::string target = match[1];
        // An include not found from the root is reported as such and is not judged by the floors.
        if (!Exists(target)) {
            found.push_back({number, target, "not named from the tree's root"});
            continue;
        }
        if (std::string why = Forbidden(from, RoomOf(target)); !why.empty())
            found.push_back({number, target, why});
    }
    return found;
}
