#include "app/settings/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kIniName = QStringLiteral("Nivara.Ini");
const QString kJournalFolderName = QStringLiteral("Nivara");

TSettingsLocation InFolder(const QString &Folder)
{
    return {QDir(Folder).filePath(kIniName), {}, false, {}};
}

} // namespace

TSettingsLocation ChooseSettingsLocation(const TSettingsFolders &Folders, const ISettingsDisk &Disk)
{
    const TSettingsLocation beside = InFolder(Folders.ProgramFolder);
    const bool iniExists = Disk.Exists(beside.IniFileName);
    // A settings file there is used when it may be written (in place, in a
    // locked folder).
    if (iniExists ? Disk.IsWritable(beside.IniFileName) : Disk.IsWritable(Folders.ProgramFolder))
        return beside;
    TSettingsLocation user = InFolder(Folders.UserConfigFolder);
    user.PerUser = true;
    if (!Folders.UserDocumentsFolder.isEmpty())
        user.JournalFolder = QDir(Folders.UserDocumentsFolder).filePath(kJournalFolderName);
    const bool userCopyExists = !Folders.UserConfigFolder.isEmpty() && Disk.Exists(user.IniFileName);
    // One that may not be written is still this station's settings file
    // where the folder lets the program write: it is read where it is and
    // never written over (start-up says so), and the result log beside it
    // goes on, so that the work a crash left there is recovered instead of
    // being left behind for a fresh log in the user's folder. Unless the
    // user has a copy of it already (earlier versions made one here too):
    // that copy has been the settings in use since, and the log beside it
    // holds the work of those runs. One that cannot even be read is no seed
    // but a fault of this station: start-up reports it (the defaults are
    // taken, and closing cannot write over it), and the log beside it is
    // recovered all the same.
    if (iniExists &&
        (!Disk.IsReadable(beside.IniFileName) || (Disk.IsWritable(Folders.ProgramFolder) && !userCopyExists)))
        return beside;
    // A read-only one in a folder the user cannot write (the program
    // installed, station-wide settings put there by an administrator) starts
    // the user's own copy.
    if (iniExists && !userCopyExists)
        user.SeedIniFileName = beside.IniFileName;
    return user;
}

bool SettingsFileIsReadOnly(const QString &IniFileName, const ISettingsDisk &Disk)
{
    return Disk.Exists(IniFileName) && Disk.IsReadable(IniFileName) && !Disk.IsWritable(IniFileName);
}

QString ResultLogFileName(const QString &IniFileName)
{
    return QFileInfo(IniFileName).dir().filePath(QStringLiteral("Nivara.log"));
}

QString OutboxFileName(const QString &ResultLogFileName)
{
    return QFileInfo(ResultLogFileName).dir().filePath(QStringLiteral("NivaraOutbox.sqlite"));
}

TSettingsLocation PrepareSettingsLocation(const TSettingsFolders &Folders)
{
    TSettingsLocation location = ChooseSettingsLocation(Folders, SystemSettingsDisk());
    if (!location.PerUser)
        return location;
    if (Folders.UserConfigFolder.isEmpty() || !QDir().mkpath(Folders.UserConfigFolder))
        return InFolder(Folders.ProgramFolder);
    if (!location.SeedIniFileName.isEmpty() && QFile::copy(location.SeedIniFileName, location.IniFileName))
        QFile::setPermissions(location.IniFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Without a journal folder, journals named without one stay relative to
    // the current directory, as before.
    if (!location.JournalFolder.isEmpty() && !QDir().mkpath(location.JournalFolder))
        location.JournalFolder.clear();
    return location;
}

TSettingsLocation PrepareSettingsLocation()
{
    return PrepareSettingsLocation(SystemSettingsFolders());
}

QString EnterSettingsLocation(const TSettingsLocation &Location)
{
    if (!Location.JournalFolder.isEmpty())
        QDir::setCurrent(Location.JournalFolder);
    return Location.IniFileName;
}
