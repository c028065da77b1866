// The other-port prompt on Windows: a COM port's name, as Device Manager
// shows it; the device path is made from it.

#include "app/texts/ProgramTexts.h"

namespace ProgramTexts {

QString sOtherPortLabel()
{
    return QStringLiteral("Имя порта (например, COM3 или COM12):");
}

} // namespace ProgramTexts
