/*
 * Finds a domain's controller name through NetGetDCName, loaded from NETAPI32.DLL on each call,
 * and turns non-zero result codes into a thrown Vesk::Error. The public PrimaryDomainController
 * hands platform::ProcessModuleLoader() to detail::PrimaryDomainController. That function loads
 * the library, resolves NetGetDCName and NetApiBufferFree, and calls the first. Any buffer the
 * call returns goes to the second before the library is unloaded. PdcErrorText is the one gate for
 * codes: zero returns quietly, three codes get fixed texts, and any other code gets its number
 * plus the trimmed system message.
 */
#include "shared/LibPDC.h"

#include "shared/Error.h"

#include "bound_entry_points.h"
#include "platform/message_table.h"

#include <array>
#include <exception>

namespace LibPDC {
namespace {

// Only the length FormatMessage reports is read from the zero-filled 1024-unit buffer, then
// trailing control characters, DEL, spaces and dots are cut: "Access is denied.\r\n" becomes
// "Access is denied".
QString SystemMessageTrimmed(Utils::ResultCode code)
{
    std::array<char16_t, 1024> buffer {};
    const std::uint32_t length = platform::FormatMessage(
        platform::kFormatMessageFromSystem | platform::kFormatMessageIgnoreInserts, code, 0,
        buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    QString text = QString::fromUtf16(buffer.data(), length);
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last.unicode() < 0x20 || last.unicode() == 0x7F || last == QLatin1Char(' ')
            || last == QLatin1Char('.'))
            text.chop(1);
        else
            break;
    }
    return text;
}

} // namespace

void PdcErrorText(Utils::ResultCode code)
{
    switch (code) {
    case 0:
        return;
    case 5:
        throw Vesk::Error(QStringLiteral("Access is denied."));
    case 122:
        throw Vesk::Error(QStringLiteral("Buffer passed was too small."));
    case 1307:
        throw Vesk::Error(QStringLiteral("Cannot assign the owner of this object."));
    default:
        // QChar(13) is a carriage return between the number and the system text, so code 2 gives
        // "Error code : 2", a carriage return, then the message.
        throw Vesk::Error(QStringLiteral("Error code : ") + QString::number(code) + QChar(13)
                          + SystemMessageTrimmed(code));
    }
}

namespace detail {

void PrimaryDomainController(platform::ModuleLoader& loader, const QString& domainName,
                             QString& name)
{
    // Cleared first, so that any failure below leaves name empty; it is only assigned after
    // PdcErrorText accepts the result.
    name.clear();
    const char* const library = "NETAPI32.DLL";
    platform::ModuleHandle module = loader.LoadLibrary(library);
    if (!module)
        throw Vesk::Error(QStringLiteral("Unable to map library :NETAPI32.DLL"));
    // The library is loaded and unloaded on every call.
    struct Unload {
        platform::ModuleLoader& loader;
        platform::ModuleHandle module;
        ~Unload() { loader.FreeLibrary(module); }
    } unload {loader, module};

    auto netGetDcName =
        reinterpret_cast<platform::NetGetDCNameFn>(loader.GetProcAddress(module, "NetGetDCName"));
    auto bufferFree = reinterpret_cast<platform::NetApiBufferFreeFn>(
        loader.GetProcAddress(module, "NetApiBufferFree"));
    // A library without the entry points would otherwise be called through null.
    if (!netGetDcName || !bufferFree)
        throw Vesk::Error(QString::fromStdString(platform::FormatIndexed(
            platform::kFunctionNotFound,
            {library, netGetDcName ? "NetApiBufferFree" : "NetGetDCName"})));

    char16_t* buffer = nullptr;
    std::exception_ptr failure;
    try {
        Utils::ResultCode rc = 0;
        if (!domainName.isEmpty()) {
            // The domain's name travels in a buffer of 80 characters.
            std::array<char16_t, 80> domain {};
            // At most 79 units are copied and the zero-filled array keeps the last unit as
            // terminator, so a 100-character name is cut to its first 79.
            const qsizetype length = std::min<qsizetype>(domainName.size(), domain.size() - 1);
            for (qsizetype i = 0; i < length; ++i)
                domain[static_cast<std::size_t>(i)] = domainName[i].unicode();
            rc = netGetDcName(nullptr, domain.data(), &buffer);
        } else {
            rc = netGetDcName(nullptr, nullptr, &buffer);
        }
        PdcErrorText(rc);
        name = buffer ? QString::fromUtf16(buffer) : QString();
    } catch (...) {
        failure = std::current_exception();
    }
    if (buffer)
        PdcErrorText(bufferFree(buffer)); // a failed release raises its own error
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace detail

void PrimaryDomainController(const QString& domainName, QString& name)
{
    detail::PrimaryDomainController(platform::ProcessModuleLoader(), domainName, name);
}

} // namespace LibPDC
