/*
 * Names the running operating system and reads the current user's name, the computer name and user
 * locale texts from the platform. WindowsVersionName collects the live version record and the R2
 * flag; WindowsVersionNameOf builds the name from those alone.
 */
#include "shared/Utils.h"

#include "platform/host_services.h"

#include <vector>

namespace Utils {
namespace {

QString NtName(const OsVersionRecord& r, bool serverR2)
{
    // A productType of 1 is taken as a workstation; any other value picks the server name.
    const bool workstation = r.productType == 1;
    // Major and minor in 16 bits, as the version key was always computed.
    const std::uint16_t key = static_cast<std::uint16_t>(r.majorVersion * 256 + r.minorVersion);
    switch (key) {
    case 0x0400: return QStringLiteral("NT4");
    case 0x0500: return QStringLiteral("2000");
    case 0x0501: return QStringLiteral("XP");
    case 0x0502: return serverR2 ? QStringLiteral("Server 2003R2") : QStringLiteral("Server 2003");
    case 0x0600: return workstation ? QStringLiteral("Vista") : QStringLiteral("Server 2008");
    case 0x0601: return workstation ? QStringLiteral("7") : QStringLiteral("Server 2008R2");
    case 0x0602: return workstation ? QStringLiteral("8") : QStringLiteral("Server 2012");
    case 0x0603: return workstation ? QStringLiteral("8.1") : QStringLiteral("Server 2012R2");
    default: return QStringLiteral("NT ?");
    }
}

} // namespace

QString WindowsVersionNameOf(const std::optional<OsVersionRecord>& record, bool serverR2,
                             VersionNameFormat format)
{
    // A missing record gives "Windows ?" with the version numbers of a default record.
    const OsVersionRecord r = record.value_or(OsVersionRecord {});
    QString system = QStringLiteral("Windows ?");
    if (record && r.platformId == kPlatformWin32Nt)
        system = QStringLiteral("Windows ") + NtName(r, serverR2);
    else if (record && !r.systemName.empty())
        system = QString::fromStdString(r.systemName); // this host is not a Windows one
    const QString version = QStringLiteral("%1.%2").arg(r.majorVersion).arg(r.minorVersion);
    // Console gives "Windows 7 / V6.1"; the other format gives "Windows 7 V6.1 Build 7601".
    if (format == VersionNameFormat::Console)
        return system + QStringLiteral(" / V") + version;
    return system + QStringLiteral(" V") + version + QStringLiteral(" Build ")
           + QString::number(r.buildNumber);
}

QString WindowsVersionName(VersionNameFormat format)
{
    platform::OsVersionInfoEx info {};
    info.osVersionInfoSize = platform::kOsVersionInfoExSize;
    // First tries with the extended record size; if that is refused, the record is zeroed and the
    // call is retried with the basic size.
    bool ok = platform::GetVersionEx(info);
    if (!ok) {
        info = platform::OsVersionInfoEx {};
        info.osVersionInfoSize = platform::kOsVersionInfoSize;
        ok = platform::GetVersionEx(info);
    }
    std::optional<OsVersionRecord> record;
    if (ok) {
        record = OsVersionRecord {info.platformId, info.majorVersion, info.minorVersion,
                                  info.buildNumber, info.productType, {}};
        // Only non-NT hosts take the host system name, which WindowsVersionNameOf shows in place
        // of a Windows name.
        if (info.platformId != kPlatformWin32Nt)
            record->systemName = platform::HostSystemName();
    }
    const bool serverR2 = platform::GetSystemMetrics(platform::kSmServerR2) != 0;
    return WindowsVersionNameOf(record, serverR2, format);
}

ResultCode CurrentUserName(int format, QString& name)
{
    std::vector<char16_t> buffer(1025);
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    // size goes in as the buffer's capacity, 1025, and comes back as the length used to build the
    // name.
    if (!platform::GetUserNameEx(format, buffer.data(), size))
        return platform::GetLastError();
    name = QString::fromUtf16(buffer.data(), static_cast<qsizetype>(size));
    return 0;
}

QString LocalComputerName()
{
    std::vector<char16_t> buffer(256, u'\0');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    // A failure is ignored: the zero-filled buffer then gives an empty name.
    platform::GetComputerName(buffer.data(), size);
    return QString::fromUtf16(buffer.data()); // up to the first zero
}

QString LocaleText(int infoType)
{
    const auto type = static_cast<std::uint32_t>(infoType);
    // The first call, with no buffer, returns the size needed; the second fills a buffer of that
    // size, which is read up to its first zero.
    const int needed = platform::GetLocaleInfo(platform::kLocaleUserDefault, type, nullptr, 0);
    if (needed <= 0)
        return QString();
    std::vector<char16_t> buffer(static_cast<std::size_t>(needed), u'\0');
    platform::GetLocaleInfo(platform::kLocaleUserDefault, type, buffer.data(), needed);
    return QString::fromUtf16(buffer.data());
}

bool IsFrenchLocale(const QString& abbreviatedLanguageName)
{
    // Case-sensitive: "FRA" matches and "fra" does not.
    return abbreviatedLanguageName.startsWith(QStringLiteral("FR"), Qt::CaseSensitive);
}

} // namespace Utils
