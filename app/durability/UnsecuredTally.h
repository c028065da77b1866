#pragma once

// How many results entered into the journal are on no disk (neither in the
// result log, nor in the journal's own file, nor in a journal written
// elsewhere), kept for the next start: should the program end before any of
// them could be written, that start says how many were lost instead of
// nothing. When nothing can be written the number must still get onto the
// disk, so the tally is a small file beside the log, made whole at start-up
// while there is room and afterwards only written over in place (the same
// bytes, no new block), which a full disk still takes. The result log's own
// format stays as it is.
//
// The file is one ASCII line of fixed length, "Nivara unsecured N N\n" with
// the count twice in ten digits, so that a write torn in the middle is told
// from a count.

#include <QString>

#include <optional>

class TUnsecuredTally {
public:
    explicit TUnsecuredTally(QString FileName);

    // The tally beside the result log LogFileName.
    static QString FileNameFor(const QString &LogFileName);

    // Start-up: what the last run left, nothing when it left 0 or no tally,
    // -1 when the tally cannot be read (some were lost, how many is not
    // known); afterwards the file stands, made where missing, with 0.
    std::optional<int> Take();
    // The count now; the file is written only when it held another.
    // Returns whether the count is on the disk.
    bool Set(int Count);

private:
    QString FFileName;
    int FOnDisk = -1; // what the file holds; -1 when not known
};
