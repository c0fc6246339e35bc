// The message tables: every code our layer can return reads a text of its own
// code space, in both languages, and the shared numbers of two spaces never
// borrow each other's texts.

#include "shared/Utils.h"

#include "platform/result_codes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Utils;
namespace w = platform::win32;
namespace h = platform::hresult;
namespace l = platform::ldap;

namespace {

// What the platform layer, the directory objects and the shortcut return.
const std::vector<ResultCode> kWindowsCodes = {
    w::kSuccess, w::kFileNotFound, w::kPathNotFound, w::kAccessDenied, w::kNotEnoughMemory,
    w::kOutOfMemory, w::kNotSupported, w::kInvalidParameter, w::kBufferOverflow, w::kDiskFull,
    w::kInsufficientBuffer, w::kMoreData, w::kInvalidFlags, w::kCancelled, w::kInvalidOwner,
    w::kNoLogonServers, w::kNoSuchLogonSession, w::kPasswordRestriction, w::kLogonFailure,
    w::kNoneMapped, w::kNoSuchDomain, w::kRpcServerUnavailable, w::kNoTrustSamAccount,
    w::kDcNotFound, w::kDsObjectExists, w::kDsObjNotFound, w::kDsInsuffAccessRights};

const std::vector<ResultCode> kComCodes = {
    h::kNotImplemented, h::kNoInterface, h::kPointer, h::kFail, h::kOutOfMemory,
    h::kInvalidArg, h::kCancelled, h::kNoCredentials, h::kAdsBadPathname, h::kAdsUnknownObject,
    h::kAdsPropertyNotSet, h::kAdsBadParameter, h::kAdsCantConvertDatatype,
    h::kAdsPropertyNotFound};

// Every code the LDAP client maps OpenLDAP's answers to: the protocol's own
// result codes and the client-side ones.
std::vector<ResultCode> LdapCodes()
{
    std::vector<ResultCode> codes;
    for (ResultCode c = 0x00; c <= 0x0E; ++c)
        codes.push_back(c);
    for (ResultCode c : {0x10u, 0x11u, 0x12u, 0x13u, 0x14u, 0x15u, 0x20u, 0x21u, 0x22u, 0x23u,
                         0x24u, 0x30u, 0x31u, 0x32u, 0x33u, 0x34u, 0x35u, 0x36u, 0x40u, 0x41u,
                         0x42u, 0x43u, 0x44u, 0x45u, 0x46u, 0x47u, 0x50u})
        codes.push_back(c);
    for (ResultCode c = l::kServerDown; c <= l::kReferralLimitExceeded; ++c)
        codes.push_back(c);
    return codes;
}

} // namespace

TEST(MessageTable, EveryCodeReadsATextOfItsOwnSpaceInBothLanguages)
{
    for (bool french : {false, true}) {
        for (ResultCode code : kWindowsCodes) {
            EXPECT_FALSE(SystemErrorText(code, french).isEmpty()) << code << " " << french;
            // An HRESULT of the Windows facility reads its Windows code's text.
            if (code != 0) {
                EXPECT_EQ(SystemErrorText(platform::HResultFromWin32(code), french),
                          SystemErrorText(code, french))
                    << code;
            }
        }
        for (ResultCode code : kComCodes)
            EXPECT_FALSE(SystemErrorText(code, french).isEmpty()) << std::hex << code;
        for (ResultCode code : LdapCodes()) {
            EXPECT_FALSE(LdapErrorText(code, french).isEmpty()) << std::hex << code;
            // What the directory objects make of an LDAP failure has a text too.
            EXPECT_FALSE(
                SystemErrorText(platform::HResultFromWin32(platform::LdapCodeToWin32(code)), french)
                    .isEmpty())
                << std::hex << code;
        }
    }
    // The two languages differ where the table has both.
    EXPECT_NE(SystemErrorText(w::kPathNotFound, true), SystemErrorText(w::kPathNotFound, false));
    EXPECT_NE(LdapErrorText(l::kTimeout, true), LdapErrorText(l::kTimeout, false));
}

TEST(MessageTable, SharedNumbersNeverBorrowAnotherSpacesText)
{
    // Windows 2 and 3 are the file and the path, not LDAP's protocol error and time limit.
    EXPECT_EQ(SystemErrorText(w::kFileNotFound, false),
              QStringLiteral("The system cannot find the file specified."));
    EXPECT_EQ(SystemErrorText(w::kPathNotFound, false),
              QStringLiteral("The system cannot find the path specified."));
    EXPECT_EQ(SystemErrorText(0x80070003, false),
              QStringLiteral("The system cannot find the path specified."));
    for (ResultCode code = 1; code <= 0x61; ++code) {
        const QString windows = SystemErrorText(code, false);
        const QString ldap = LdapErrorText(code, false);
        if (!windows.isEmpty() && !ldap.isEmpty()) {
            EXPECT_NE(windows, ldap) << code;
        }
        // A number only the LDAP space knows has no Windows text at all.
        if (windows.isEmpty()) {
            EXPECT_EQ(SystemErrorText(platform::HResultFromWin32(code), false), QString()) << code;
        }
    }
    // Codes no table knows give nothing.
    EXPECT_EQ(SystemErrorText(4242, false), QString());
    EXPECT_EQ(LdapErrorText(0x99, false), QString());
}

TEST(MessageTable, MissingCredentialsAreNamedInBothSpaces)
{
    const QString english =
        QStringLiteral("No Kerberos credentials: obtain a ticket with kinit or log on to the domain.");
    EXPECT_EQ(SystemErrorText(h::kNoCredentials, false), english);
    EXPECT_EQ(SystemErrorText(w::kNoSuchLogonSession, false), english);
    EXPECT_TRUE(SystemErrorText(h::kNoCredentials, true).startsWith(QStringLiteral("Aucun ticket Kerberos")));
    EXPECT_TRUE(LdapErrorText(l::kLocalError, false).contains(QStringLiteral("Kerberos")));
    EXPECT_TRUE(LdapErrorText(l::kLocalError, true).contains(QStringLiteral("Kerberos")));
}
