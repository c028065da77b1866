#include "app/window/WindowSettings.h"

#include "analyzer/Poller.h"
#include "app/results/ResultEntry.h"
#include "app/settings/IniFile.h"
#include "app/settings/SettingsLocation.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/AppError.h"
#include "app/window/NumberEdit.h"
#include "app/window/SettingsMessages.h"
#include "app/window/WindowPlacement.h"
#include "journal/JournalDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

const QString kConfig = QStringLiteral("Config");
const QString kKeyCom = QStringLiteral("COM");
const QString kKeyFileName = QStringLiteral("FileName");
const QString kKeyDeviceNumber = QStringLiteral("DeviceNumber");

} // namespace

TWindowSettings::TWindowSettings(QMainWindow &Window, TPoller &Poller, JournalDocument &Journal,
                                 TNumberEdit &DeviceNumberEdit, IFormDialogs &Dialogs)
    : FWindow(Window), FPoller(Poller), FJournal(Journal), FDeviceNumberEdit(DeviceNumberEdit), FDialogs(Dialogs)
{
}

bool TWindowSettings::Read(const QString &IniFileName)
{
    if (!QFileInfo::exists(IniFileName))
        return false;
    TIniFile ini(IniFileName);
    if (const QString problem = ini.ReadProblem(); !problem.isEmpty()) {
        ShowApplicationError(ProgramTexts::sSettingsUnreadable().arg(QDir::toNativeSeparators(IniFileName), problem));
    } else if (SettingsFileIsReadOnly(IniFileName)) {
        // Its settings hold; closing leaves it as it is.
        FReadOnly = true;
        TellSettingsReadOnly(FDialogs, &FWindow, IniFileName);
    }
    FPoller.SetPortName(ini.ReadString(kConfig, kKeyCom, FPoller.PortName()));
    FJournal.SetJournalFileName(ini.ReadString(kConfig, kKeyFileName, FJournal.JournalFileName()));
    FDeviceNumberEdit.SetValue(ini.ReadInteger(kConfig, kKeyDeviceNumber, 0));
    const std::optional<TWindowPlacement> placement = ReadWindowPlacement(IniFileName);
    if (placement)
        ApplyWindowPlacement(FWindow, *placement);
    return placement.has_value();
}

void TWindowSettings::Write(const QString &IniFileName, const QString &JournalFileName)
{
    TIniFile ini(IniFileName);
    // Every key is tried: a value that cannot be stored (a journal name with
    // characters the file's code page lacks) must not cost the others.
    std::exception_ptr firstError;
    const auto attempt = [&firstError](auto &&write) {
        try {
            write();
        } catch (const EIniFileException &error) {
            if (!firstError)
                firstError = std::make_exception_ptr(std::runtime_error(SettingsWriteErrorText(error).toStdString()));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    // A settings file that may only be read is never written over; start-up
    // said that its settings would not be kept.
    if (!FReadOnly) {
        attempt([&] { ini.WriteString(kConfig, kKeyCom, FPoller.PortName()); });
        // A journal that could not be read at start-up stays the remembered
        // one until the work is saved under another name.
        attempt([&] { ini.WriteString(kConfig, kKeyFileName, JournalFileName); });
        attempt([&] {
            const long double value = FDeviceNumberEdit.Value();
            const long double rounded = RoundDeviceNumber(value);
            if (rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())
                ini.WriteInteger(kConfig, kKeyDeviceNumber, int(rounded));
            else
                ini.WriteString(kConfig, kKeyDeviceNumber, QString::number(double(rounded), 'f', 0));
        });
    }
    attempt([&] { WriteWindowPlacement(IniFileName, CurrentWindowPlacement(FWindow)); });
    if (firstError)
        std::rethrow_exception(firstError);
}
