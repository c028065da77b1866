#pragma once
// The encoding a journal file is in, and its characters in the journal's
// own Windows-1251. A journal is Windows-1251; a file that an editor saved
// in UTF-8 or UTF-16 is read as what it is, so that the operator sees its
// letters, and it becomes the journal's Windows-1251 as a whole: a journal
// never holds bytes of two encodings.
//
// Which it is, decided on the bytes alone:
//   - a byte-order mark: UTF-16 (little or big end first) or UTF-8;
//   - no mark: UTF-8 when the bytes are valid UTF-8 (a character cut by
//     their end counts as valid) with two Cyrillic letters in a row. In
//     Windows-1251 every Cyrillic letter is a byte of 0xC0 or more, and two
//     of them in a row are never valid UTF-8, while one letter followed by
//     a punctuation byte may be ("Сё" is U+0478): a journal needs a Russian
//     word to be taken for UTF-8;
//   - otherwise Windows-1251.
//
// Characters Windows-1251 has no place for (Chinese, most accented Latin
// letters, emoji) become '?', as in a cell the operator edits; they are
// counted, with a few of them kept, so that the operator is told before the
// file is written over. Bytes of a UTF-8 file that are no UTF-8 (labels an
// earlier save put there in Windows-1251) stay the Windows-1251 characters
// they are: nothing is lost to decoding.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

enum class TJournalEncoding { Windows1251, Utf8, Utf16Le, Utf16Be };

// What taking a file's characters into Windows-1251 cost.
struct TJournalRecoding {
    TJournalEncoding Encoding = TJournalEncoding::Windows1251;
    // Characters that became '?', and the first few different ones.
    qsizetype Lacking = 0;
    QStringList LackingExamples;
    bool OtherLacking = false; // different ones besides the examples
    static constexpr int kExamples = 5;
};

TJournalEncoding JournalEncodingOf(QByteArrayView Bytes);

// The bytes in Windows-1251, without a byte-order mark: as they are for
// Windows1251 (no copy). Recoding, when given, learns what it cost.
QByteArray ToWindows1251(QByteArray &&Bytes, TJournalEncoding Encoding, TJournalRecoding *Recoding = nullptr);
