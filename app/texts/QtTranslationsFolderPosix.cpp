// Linux: Qt's translations are Debian's, in Qt's own folder.

#include "app/texts/QtTranslations.h"

#include <QLibraryInfo>

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
