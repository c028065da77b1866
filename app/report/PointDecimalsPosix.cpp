// POSIX: a thread's own locale (uselocale), the "C" one for numbers only.

#include "app/report/PointDecimals.h"

#include <clocale>
#include <locale.h>

TPointDecimals::TPointDecimals()
{
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    const locale_t classic = base ? newlocale(LC_NUMERIC_MASK, "C", base) : locale_t(nullptr);
    if (!classic) {
        if (base)
            freelocale(base); // newlocale takes it only when it succeeds
        return;               // out of memory: the numbers are as the locale writes them
    }
    FClassic = classic;
    FPrevious = uselocale(classic);
}

TPointDecimals::~TPointDecimals()
{
    if (!FClassic)
        return;
    uselocale(static_cast<locale_t>(FPrevious));
    freelocale(static_cast<locale_t>(FClassic));
}
