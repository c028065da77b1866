/*
 * Keeps the process-wide error sink and routes error texts to it. stderr serves as the default
 * sink and as the fallback when the sink throws.
 */
#include "app/window/AppError.h"

#include <cstdio>

namespace {

void WriteToStandardError(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Writes one line per error in UTF-8 and flushes it at once, so the text is not lost if the
    // process ends soon after.
    std::fprintf(stderr, "%s\n", utf8.constData());
    std::fflush(stderr);
}

ApplicationErrorSink &CurrentSink()
{
    static ApplicationErrorSink sink = WriteToStandardError;
    return sink;
}

} // namespace

ApplicationErrorSink SetApplicationErrorSink(ApplicationErrorSink sink)
{
    // An empty function would throw when called, so an empty sink is replaced by the default.
    if (!sink)
        sink = WriteToStandardError;
    return std::exchange(CurrentSink(), std::move(sink));
}

void ShowApplicationError(const QString &text) noexcept
{
    try {
        // A copy, so that a sink may replace itself while it runs.
        const ApplicationErrorSink sink = CurrentSink();
        sink(text);
    } catch (...) {
        WriteToStandardError(text);
    }
}
