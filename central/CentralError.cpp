#include "central/CentralError.h"

TCentralProblem CentralProblemOfSqlState(const QString &SqlState)
{
    if (SqlState == QLatin1String("28P01")) // invalid_password
        return TCentralProblem::WrongPassword;
    if (SqlState == QLatin1String("28000") || // the role is unknown here, or may not log in
        SqlState == QLatin1String("42501"))   // insufficient_privilege
        return TCentralProblem::RoleNotAllowed;
    if (SqlState == QLatin1String("3F000") || // invalid_schema_name
        SqlState == QLatin1String("42P01") || // undefined_table
        SqlState == QLatin1String("42883"))   // undefined_function
        return TCentralProblem::SchemaTooOld;
    if (SqlState.startsWith(QLatin1String("08")) ||                                 // connection_exception
        SqlState == QLatin1String("57P01") || SqlState == QLatin1String("57P02") || // shut down
        SqlState == QLatin1String("57P03"))                                         // cannot_connect_now
        return TCentralProblem::ServerUnreachable;
    return TCentralProblem::Other;
}
