/*
 * Turns faults of the settings file into Russian messages and shows them through IFormDialogs.
 * SettingsValueFaultText maps ProfileValueFaultOf's verdict to a text, naming the offending
 * characters in the code-page case. SettingsWriteErrorText and TellIfJournalNameNotRemembered
 * build on it; the latter says nothing when the name can be stored.
 */
#include "app/window/SettingsMessages.h"

#include "app/texts/ProgramTexts.h"
#include "storage/Cp1251.h"

#include <QDir>

namespace {

// Each character Windows-1251 lacks, once, in the order they come.
QString CharactersNotInWindows1251(const QString &Value)
{
    QString missing;
    // Walks code points rather than UTF-16 units, so a character outside the basic plane is
    // encoded and reported whole, not as two halves.
    for (const char32_t code : Value.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (!Cp1251::EncodeStrict(character) && !missing.contains(character))
            missing += character;
    }
    return missing;
}

} // namespace

QString SettingsValueFaultText(const QString &Value)
{
    switch (ProfileValueFaultOf(Value)) {
    case ProfileValueFault::None: return {};
    case ProfileValueFault::LineBreak: return ProgramTexts::sSettingsLineBreak();
    case ProfileValueFault::NotInWindows1251:
        return ProgramTexts::sSettingsNotInWindows1251().arg(CharactersNotInWindows1251(Value));
    case ProfileValueFault::TooLong: return ProgramTexts::sSettingsTooLong().arg(kProfileMaxValueLength);
    }
    // Reached only for a fault value outside the cases listed above.
    return {};
}

QString SettingsWriteErrorText(const EIniFileException &Error)
{
    const QString file = QDir::toNativeSeparators(Error.Path());
    // An error that names a refused value gets the value-specific message with its reason; any
    // other write failure gets its cause text.
    if (const std::optional<QString> &value = Error.RefusedValue())
        return ProgramTexts::sSettingsValueNotWritten().arg(file, *value, SettingsValueFaultText(*value));
    return ProgramTexts::sSettingsNotWritten().arg(file, Error.Cause());
}

void TellSettingsReadOnly(IFormDialogs &Dialogs, QWidget *Parent, const QString &IniFileName)
{
    Dialogs.ShowInformation(Parent, ProgramTexts::sSettingsReadOnly().arg(QDir::toNativeSeparators(IniFileName)),
                            ProgramTexts::sSettingsReadOnlyCaption());
}

void TellIfJournalNameNotRemembered(IFormDialogs &Dialogs, QWidget *Parent, const QString &IniFileName,
                                    const QString &JournalFileName)
{
    const QString fault = SettingsValueFaultText(JournalFileName);
    // An empty fault means the name fits the settings file, so no box is shown.
    if (fault.isEmpty())
        return;
    Dialogs.ShowInformation(Parent,
                            ProgramTexts::sJournalNotRemembered().arg(QDir::toNativeSeparators(JournalFileName),
                                                                      QDir::toNativeSeparators(IniFileName), fault),
                            ProgramTexts::sJournalNotRememberedCaption());
}
