#pragma once

// Which part of the tree may include which: the floors CONTRIBUTING draws,
// checked on the include lines themselves. Lower layers never include from
// above (storage from nothing else, the journal not from serial or the
// analyzer, no subsystem from app/), app/'s rooms only from rooms before them,
// the benchmarks no test headers, and every project include is written from
// the tree's root. A textual check: it reads include lines, not the build.

#include <string>
#include <vector>

struct TIncludeFinding {
    int Line = 0;        // 1-based
    std::string Include; // as written between the quotes
    std::string Rule;    // what is wrong with it
};

// The room a file of the tree is in: "storage", "serial", "analyzer",
// "journal", "central", "app" (the program's main), "app/<room>", "tools",
// "bench" or "tests". Path relative to the tree's root, with '/'.
std::string RoomOf(const std::string &Path);

// The includes of Source (the file at Path) that break the floors.
// Exists answers whether a path relative to the root is a file of the tree.
std::vector<TIncludeFinding> FindIncludesAcrossFloors(const std::string &Path, const std::string &Source,
                                                      bool (*Exists)(const std::string &RootRelative));
