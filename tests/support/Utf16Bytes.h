#pragma once

// Text as an editor saves it in UTF-16: the byte-order mark, then the code
// units in that order.

#include <QByteArray>
#include <QString>

#include <utility>

inline QByteArray Utf16WithMark(const QString &Text, bool BigEnd)
{
    QByteArray bytes(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
    if (BigEnd)
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    return (BigEnd ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) + bytes;
}
