/*
 * Reads, edits and writes libpq connection strings as an ordered list of keyword/value pairs, and
 * builds pgpass lines. Parsing goes through libpq, so URIs and key=value strings both work.
 * CentralConnValue and SetCentralConnValue look up and change entries, WithCentralDefaults adds
 * the program's settings, and FormatCentralConnInfo turns the list back into key=value text.
 */
#include "central/CentralConnInfo.h"

#include "central/CentralError.h"

#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

TCentralConnParams ParseCentralConnInfo(const QString &ConnInfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(ConnInfo.toUtf8().constData(), &error);
    if (options == nullptr) {
        const QString message = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw ECentral(TCentralProblem::Other, message);
    }
    // Frees libpq's option array on every path out of the function.
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> owner(options, PQconninfoFree);
    TCentralConnParams params;
    // libpq returns an entry for every keyword it knows, ending with a null keyword; only those
    // the string set carry a value, so unset keywords are left out.
    for (const PQconninfoOption *option = options; option->keyword != nullptr; ++option)
        if (option->val != nullptr)
            params.push_back({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    return params;
}

QString CentralConnValue(const TCentralConnParams &Params, const QString &Keyword)
{
    const auto it = std::find_if(Params.begin(), Params.end(), [&](const auto &p) { return p.Keyword == Keyword; });
    return it == Params.end() ? QString() : it->Value;
}

void SetCentralConnValue(TCentralConnParams &Params, const QString &Keyword, const QString &Value)
{
    const auto it = std::find_if(Params.begin(), Params.end(), [&](const auto &p) { return p.Keyword == Keyword; });
    // Removal on an empty value is what lets a caller drop user, password and passfile by setting
    // them to nothing.
    if (Value.isEmpty()) {
        if (it != Params.end())
            Params.erase(it);
    } else if (it != Params.end()) {
        it->Value = Value;
    } else {
        Params.push_back({Keyword, Value});
    }
}

TCentralConnParams WithCentralDefaults(TCentralConnParams Params)
{
    const std::pair<const char *, const char *> defaults[] = {
        {"connect_timeout", "10"},     {"keepalives", "1"},       {"keepalives_idle", "30"},
        {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"application_name", "nivara"},
    };
    for (const auto &[keyword, value] : defaults)
        if (CentralConnValue(Params, QLatin1String(keyword)).isEmpty())
            SetCentralConnValue(Params, QLatin1String(keyword), QLatin1String(value));
    const QString options = CentralConnValue(Params, QStringLiteral("options"));
    // Any mention of statement_timeout in options, even with another value, leaves options
    // untouched. Otherwise the setting is appended: -c work_mem=4MB becomes -c work_mem=4MB -c
    // statement_timeout=30000, in milliseconds.
    if (!options.contains(QLatin1String("statement_timeout"))) {
        const QString timeout = QStringLiteral("-c statement_timeout=30000");
        SetCentralConnValue(Params, QStringLiteral("options"),
                            options.isEmpty() ? timeout : options + QLatin1Char(' ') + timeout);
    }
    // Set unconditionally, overriding any client_encoding the string gave.
    SetCentralConnValue(Params, QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
    return Params;
}

QString FormatCentralConnInfo(const TCentralConnParams &Params)
{
    QStringList pairs;
    for (const TCentralConnParam &param : Params) {
        QString value = param.Value;
        // An empty value, or one with whitespace, a quote or a backslash, is quoted. Example:
        // O'Brien becomes 'O\'Brien', and an empty value becomes ''.
        const bool plain = !value.isEmpty() && std::none_of(value.begin(), value.end(), [](QChar c) {
            return c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('\\');
        });
        if (!plain) {
            // Backslashes are doubled first, so the backslashes added before quotes are not
            // doubled again.
            value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
            value = QLatin1Char('\'') + value + QLatin1Char('\'');
        }
        pairs << param.Keyword + QLatin1Char('=') + value;
    }
    return pairs.join(QLatin1Char(' '));
}

QString CentralPgpassLine(const QString &Host, const QString &Port, const QString &Database, const QString &User,
                          const QString &Password)
{
    QStringList fields;
    // Each field is taken by value, so replace works on a copy; the escaping goes in the same
    // order as above. Example: a:b\c becomes a\:b\\c.
    for (QString field : {Host, Port, Database, User, Password})
        fields
            << field.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char(':'), QLatin1String("\\:"));
    return fields.join(QLatin1Char(':'));
}
