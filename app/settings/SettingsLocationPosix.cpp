// The POSIX side of where the settings live: access(2) and a file's
// permission bits for the user's rights, the XDG folders for the user's own.

#include "app/settings/SettingsLocation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

class TPosixDisk final : public ISettingsDisk {
public:
    bool Exists(const QString &Path) const override { return QFileInfo::exists(Path); }
    // access(2) underneath: right for read-only mounts and other users'
    // files. Root passes it for any file, so a file nobody may write by its
    // permission bits is read-only too, as the read-only attribute makes one
    // on Windows: it is never written over.
    bool IsWritable(const QString &Path) const override
    {
        const QFileInfo info(Path);
        if (!info.isWritable())
            return false;
        return info.isDir() ||
               (info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
    bool IsReadable(const QString &Path) const override { return QFileInfo(Path).isReadable(); }
};

} // namespace

const ISettingsDisk &SystemSettingsDisk()
{
    static const TPosixDisk disk;
    return disk;
}

TSettingsFolders SystemSettingsFolders()
{
    return {QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}
