#pragma once
// A message that lists things (the lines of a file it could not take, for
// one): the first few in full and the rest only counted, so that a box
// stays short and quick to show whether there are five of them or five
// hundred thousand.

#include <QString>
#include <QStringList>

class TMessageList {
public:
    // How many items a message lists in full.
    static constexpr int kListed = 5;

    // Keeps the item while fewer than kListed are kept, else counts it.
    void Add(const QString &Item);
    const QStringList &Listed() const { return FListed; }
    // Items added but not listed.
    qsizetype More() const { return FMore; }
    bool IsEmpty() const { return FListed.isEmpty(); }

    // The listed items, each after Separator but the first, and a last line
    // that counts the others when there are any.
    QString Text(const QString &Separator) const { return Text(FListed, FMore, Separator); }
    static QString Text(const QStringList &Listed, qsizetype More, const QString &Separator);

private:
    QStringList FListed;
    qsizetype FMore = 0;
};

// Text cut to at most MaxCharacters characters, with "…" where it was cut
// (never between the halves of a surrogate pair): for a piece of a file
// quoted in a message.
QString Abridged(const QString &Text, qsizetype MaxCharacters = 60);
