/*
 * Holds the cause text shared by both platforms' tables and builds EFileError with
 * FileErrorCause's text, keeping the code.
 */
#include "storage/FileError.h"

QString NotARegularFileCause()
{
    return QStringLiteral("это не обычный файл");
}

EFileError::EFileError(int ErrorCode)
    : std::runtime_error(FileErrorCause(ErrorCode).toStdString()), FErrorCode(ErrorCode)
{
}
