/*
 * Reads a whole file through TRegularFileReader's Open and Read, and closes its handle when the
 * reader is destroyed.
 */
#include "storage/RegularFile.h"

std::optional<QByteArray> TRegularFileReader::ReadAll(const QString &FileName)
{
    TRegularFileReader file;
    if (!file.Open(FileName))
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(file.Size()));
    char buffer[16384];
    // Read returns 0 only at end of file; the reserve only saves reallocation, so a file that grew
    // is still read in full.
    while (const qint64 n = file.Read(buffer, sizeof buffer))
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

TRegularFileReader::~TRegularFileReader()
{
    Close();
}
