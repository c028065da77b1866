#pragma once
// A small text file that a person keeps beside the settings in any editor
// (the quality norms, the suppliers' list): read whole, but never more than
// a size no such file comes near, and taken only when it is plainly text,
// so that a file put there by mistake (a program, an image, a log of
// millions of lines) is said instead of hanging the start or filling a list
// with garbage. Reading is one pass over at most that many bytes.
//
// The characters: UTF-16 or UTF-8 with its byte-order mark, UTF-8 without
// one where every byte fits it, and otherwise Windows-1251, which is what
// Russian editors that know no UTF-8 write. Not text: a NUL, or a control
// character other than TAB, line feed, carriage return and form feed (a
// Ctrl+Z at the very end, which old editors leave, is dropped).

#include <QByteArrayView>
#include <QString>

struct TSmallTextFile {
    enum class TState {
        Missing,  // no such file
        Text,     // Text holds it
        TooLarge, // more bytes than the reader takes
        NotText,  // holds what text does not
    };
    enum class TEncoding { Utf8, Utf16, Windows1251 };

    TState State = TState::Missing;
    TEncoding Encoding = TEncoding::Utf8;
    // Text: the characters, without a byte-order mark.
    QString Text;
    // NotText: the line (from 1) of the first character text does not hold.
    qsizetype BadLine = 0;
};

// What Bytes hold (never Missing or TooLarge).
TSmallTextFile SmallTextOf(QByteArrayView Bytes);

// Reads the file if it holds at most MaxBytes bytes. Only a regular file is
// read (see TRegularFileReader). Throws EFileError when it exists but
// cannot be read.
TSmallTextFile ReadSmallTextFile(const QString &FileName, qint64 MaxBytes);
