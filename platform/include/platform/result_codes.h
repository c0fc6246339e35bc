/*
 * Gives codes from three numbering spaces one 32-bit unsigned type, and keeps each space in its
 * own namespace. The type alone cannot tell which space a value belongs to; only its namespace
 * can, and 0 means success in all three. HResultFromWin32 lifts a Windows error into the COM
 * space, and LdapCodeToWin32 carries an LDAP code into the Windows one.
 */
#pragma once

// Result codes of the three spaces the programs print: Windows error codes,
// LDAP result codes (the Windows client's numbering) and COM result codes.

#include <cstdint>

namespace platform {

using ResultCode = std::uint32_t;

namespace win32 {
constexpr ResultCode kSuccess = 0;
constexpr ResultCode kFileNotFound = 2;
constexpr ResultCode kPathNotFound = 3;
constexpr ResultCode kAccessDenied = 5;
constexpr ResultCode kNotEnoughMemory = 8;
constexpr ResultCode kOutOfMemory = 14;
constexpr ResultCode kNotSupported = 50;
constexpr ResultCode kInvalidParameter = 87;
// Three codes here report a short buffer: host_services.h gives kBufferOverflow from
// GetComputerName and kMoreData from GetUserNameEx, so callers must test for the one their call
// returns.
constexpr ResultCode kBufferOverflow = 111;
constexpr ResultCode kDiskFull = 112;
constexpr ResultCode kInsufficientBuffer = 122;
constexpr ResultCode kMoreData = 234;
constexpr ResultCode kInvalidFlags = 1004;
constexpr ResultCode kInvalidOwner = 1307;
constexpr ResultCode kPasswordRestriction = 1325; // 0x52D
constexpr ResultCode kLogonFailure = 1326;
constexpr ResultCode kNoneMapped = 1332;
constexpr ResultCode kNoSuchDomain = 1355;
// HResultFromWin32 of 1223 (0x4C7) is 0x800704C7, which is hresult::kCancelled, the code directory
// objects return when cancelled.
constexpr ResultCode kCancelled = 1223;
constexpr ResultCode kNoLogonServers = 1311;
// No credentials to show the domain: no Kerberos ticket, or only expired ones.
constexpr ResultCode kNoSuchLogonSession = 1312;
constexpr ResultCode kRpcServerUnavailable = 1722;
constexpr ResultCode kNoTrustSamAccount = 1787;
constexpr ResultCode kDcNotFound = 2453; // NERR_DCNotFound
// Directory errors, as the directory reports them.
constexpr ResultCode kDsNoAttributeOrValue = 8202;
constexpr ResultCode kDsInvalidAttributeSyntax = 8203;
constexpr ResultCode kDsAttributeTypeUndefined = 8204;
constexpr ResultCode kDsAttributeOrValueExists = 8205;
constexpr ResultCode kDsBusy = 8206;
constexpr ResultCode kDsUnavailable = 8207;
constexpr ResultCode kDsObjClassViolation = 8212;
constexpr ResultCode kDsCantOnNonLeaf = 8213;
constexpr ResultCode kDsCantOnRdn = 8214;
constexpr ResultCode kDsCantModObjClass = 8215;
constexpr ResultCode kDsOperationsError = 8224;
constexpr ResultCode kDsProtocolError = 8225;
constexpr ResultCode kDsTimelimitExceeded = 8226;
constexpr ResultCode kDsSizelimitExceeded = 8227;
constexpr ResultCode kDsAdminLimitExceeded = 8228;
constexpr ResultCode kDsCompareFalse = 8229;
constexpr ResultCode kDsCompareTrue = 8230;
constexpr ResultCode kDsAuthMethodNotSupported = 8231;
constexpr ResultCode kDsStrongAuthRequired = 8232;
constexpr ResultCode kDsInappropriateAuth = 8233;
constexpr ResultCode kDsAuthUnknown = 8234;
constexpr ResultCode kDsReferral = 8235;
constexpr ResultCode kDsUnavailableCritExtension = 8236;
// SetPassword on an unencrypted connection fails with HResultFromWin32 of this code: 8237 is
// 0x202D, giving 0x8007202D.
constexpr ResultCode kDsConfidentialityRequired = 8237;
constexpr ResultCode kDsInappropriateMatching = 8238;
constexpr ResultCode kDsConstraintViolation = 8239;
constexpr ResultCode kDsNoSuchObject = 8240;
constexpr ResultCode kDsAliasProblem = 8241;
constexpr ResultCode kDsInvalidDnSyntax = 8242;
constexpr ResultCode kDsIsLeaf = 8243;
constexpr ResultCode kDsAliasDerefProblem = 8244;
constexpr ResultCode kDsUnwillingToPerform = 8245;
constexpr ResultCode kDsLoopDetect = 8246;
constexpr ResultCode kDsNamingViolation = 8247;
constexpr ResultCode kDsObjectResultsTooLarge = 8248;
constexpr ResultCode kDsAffectsMultipleDsas = 8249;
constexpr ResultCode kDsServerDown = 8250;
constexpr ResultCode kDsLocalError = 8251;
constexpr ResultCode kDsEncodingError = 8252;
constexpr ResultCode kDsDecodingError = 8253;
constexpr ResultCode kDsFilterUnknown = 8254;
constexpr ResultCode kDsParamError = 8255;
constexpr ResultCode kDsNotSupported = 8256;
constexpr ResultCode kDsNoResultsReturned = 8257;
constexpr ResultCode kDsControlNotFound = 8258;
constexpr ResultCode kDsClientLoop = 8259;
constexpr ResultCode kDsReferralLimitExceeded = 8260;
constexpr ResultCode kDsObjectExists = 8305;
constexpr ResultCode kDsObjNotFound = 8333;
constexpr ResultCode kDsInsuffAccessRights = 8344;
} // namespace win32

namespace ldap {
constexpr ResultCode kSuccess = 0x00;
constexpr ResultCode kOperationsError = 0x01;
constexpr ResultCode kSizelimitExceeded = 0x04;
constexpr ResultCode kConfidentialityRequired = 0x0D;
constexpr ResultCode kNoSuchObject = 0x20;
constexpr ResultCode kInsufficientRights = 0x32;
constexpr ResultCode kUnwillingToPerform = 0x35;
// Client-side codes, numbered as the Windows LDAP client numbers them.
constexpr ResultCode kServerDown = 0x51;
// Also the bind's result when no valid Kerberos ticket is held; AdsSearchDns passes it on as its
// return value.
constexpr ResultCode kLocalError = 0x52;
constexpr ResultCode kEncodingError = 0x53;
constexpr ResultCode kDecodingError = 0x54;
// An answer (a bind step or a search page) not received within 30 seconds ends with this code.
constexpr ResultCode kTimeout = 0x55;
constexpr ResultCode kAuthUnknown = 0x56;
constexpr ResultCode kFilterError = 0x57;
// Returned at once by an operation whose thread's cancel flag is set.
constexpr ResultCode kUserCancelled = 0x58;
constexpr ResultCode kParamError = 0x59;
constexpr ResultCode kNoMemory = 0x5A;
constexpr ResultCode kConnectError = 0x5B;
constexpr ResultCode kNotSupported = 0x5C;
constexpr ResultCode kControlNotFound = 0x5D;
// Ends a paged search normally: LdapGetNextPageS returns it once every page has been read, so it
// is not a failure.
constexpr ResultCode kNoResultsReturned = 0x5E;
constexpr ResultCode kMoreResultsToReturn = 0x5F;
constexpr ResultCode kClientLoop = 0x60;
constexpr ResultCode kReferralLimitExceeded = 0x61;
} // namespace ldap

namespace hresult {
// Every failure below has bit 31 set, so HResultFromWin32 returns it unchanged.
constexpr ResultCode kOk = 0;
constexpr ResultCode kNotImplemented = 0x80004001;
constexpr ResultCode kNoInterface = 0x80004002;
constexpr ResultCode kPointer = 0x80004003;
constexpr ResultCode kFail = 0x80004005;
// Equals HResultFromWin32(win32::kOutOfMemory): 14 is 0xE, giving 0x8007000E.
constexpr ResultCode kOutOfMemory = 0x8007000E;
// Equals HResultFromWin32(win32::kInvalidParameter): 87 is 0x57, giving 0x80070057.
constexpr ResultCode kInvalidArg = 0x80070057;
constexpr ResultCode kCancelled = 0x800704C7; // HRESULT_FROM_WIN32(ERROR_CANCELLED)
// SEC_E_NO_CREDENTIALS: no Kerberos ticket, or only expired ones.
constexpr ResultCode kNoCredentials = 0x8009030E;
// Directory object errors in the 0x80005xxx range, which HResultFromWin32 never yields for a code
// below bit 31, since that result is always 0x8007xxxx.
constexpr ResultCode kAdsBadPathname = 0x80005000;
constexpr ResultCode kAdsUnknownObject = 0x80005004;
constexpr ResultCode kAdsPropertyNotSet = 0x80005005;
constexpr ResultCode kAdsBadParameter = 0x80005008;
constexpr ResultCode kAdsCantConvertDatatype = 0x8000500C;
// What IADsUser::Get returns for a property name the object does not have.
constexpr ResultCode kAdsPropertyNotFound = 0x8000500D;
} // namespace hresult

// Zero and any code with bit 31 set are returned as they are; any other code keeps its low 16 bits
// under 0x80070000.
constexpr ResultCode HResultFromWin32(ResultCode error)
{
    // Examples: win32::kAccessDenied (5) gives 0x80070005; hresult::kFail (0x80004005) comes back
    // unchanged; 0x12345 loses its high bits and gives 0x80072345.
    return error == 0 || (error & 0x80000000u) ? error : (error & 0xFFFFu) | 0x80070000u;
}

// The Windows error that the Windows LDAP client gives for an LDAP result code.
ResultCode LdapCodeToWin32(ResultCode ldapCode);

} // namespace platform
