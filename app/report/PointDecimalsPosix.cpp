// POSIX: a thread's own locale (uselocale), the "C" one for numbers only.

#include "app/report/PointDecimals.h"

#include <clocale>
#include <locale.h>

TPointDecimals::TPointDecimals()
{
    locale_t classic = newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE));
    if (!classic)
        return; // out of memory: the numbers are as the locale writes them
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
