// The other-port prompt on Linux: a device under /dev, or any path to one
// (a pseudo-terminal, a stable /dev/serial/by-id link).

#include "app/texts/ProgramTexts.h"

namespace ProgramTexts {

QString sOtherPortLabel()
{
    return QStringLiteral("Имя порта или путь к нему (например, ttyUSB0 или /dev/pts/3):");
}

} // namespace ProgramTexts
