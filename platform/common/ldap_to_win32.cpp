/*
 * Maps an LDAP result code to a Windows error constant from the win32 namespace, one case per
 * code. Several codes share a target: 0x03 and 0x55 both give kDsTimelimitExceeded, and 0x51 and
 * 0x5B both give kDsServerDown. Codes with no case, such as 0x09, 0x0E, 0x50 or 0x5F, fall to
 * kDsOperationsError, as 0x01 does, so the result alone cannot tell them apart.
 */
#include "platform/result_codes.h"

namespace platform {

ResultCode LdapCodeToWin32(ResultCode ldapCode)
{
    using namespace win32;
    switch (ldapCode) {
    case 0x00: return kSuccess;
    case 0x01: return kDsOperationsError;
    case 0x02: return kDsProtocolError;
    case 0x03: return kDsTimelimitExceeded;
    case 0x04: return kDsSizelimitExceeded;
    case 0x05: return kDsCompareFalse;
    case 0x06: return kDsCompareTrue;
    case 0x07: return kDsAuthMethodNotSupported;
    case 0x08: return kDsStrongAuthRequired;
    case 0x0A: return kDsReferral;
    case 0x0B: return kDsAdminLimitExceeded;
    case 0x0C: return kDsUnavailableCritExtension;
    case 0x0D: return kDsConfidentialityRequired;
    case 0x10: return kDsNoAttributeOrValue;
    case 0x11: return kDsAttributeTypeUndefined;
    case 0x12: return kDsInappropriateMatching;
    case 0x13: return kDsConstraintViolation;
    case 0x14: return kDsAttributeOrValueExists;
    case 0x15: return kDsInvalidAttributeSyntax;
    case 0x20: return kDsNoSuchObject;
    case 0x21: return kDsAliasProblem;
    case 0x22: return kDsInvalidDnSyntax;
    case 0x23: return kDsIsLeaf;
    case 0x24: return kDsAliasDerefProblem;
    case 0x30: return kDsInappropriateAuth;
    // These two map to the general logon and access errors rather than to directory-specific ones.
    case 0x31: return kLogonFailure;
    case 0x32: return kAccessDenied;
    case 0x33: return kDsBusy;
    case 0x34: return kDsUnavailable;
    case 0x35: return kDsUnwillingToPerform;
    case 0x36: return kDsLoopDetect;
    case 0x40: return kDsNamingViolation;
    case 0x41: return kDsObjClassViolation;
    case 0x42: return kDsCantOnNonLeaf;
    case 0x43: return kDsCantOnRdn;
    case 0x44: return kDsObjectExists;
    case 0x45: return kDsCantModObjClass;
    case 0x46: return kDsObjectResultsTooLarge;
    case 0x47: return kDsAffectsMultipleDsas;
    case 0x51: return kDsServerDown;
    case 0x52: return kDsLocalError;
    case 0x53: return kDsEncodingError;
    case 0x54: return kDsDecodingError;
    case 0x55: return kDsTimelimitExceeded;
    case 0x56: return kDsAuthUnknown;
    case 0x57: return kDsFilterUnknown;
    // A cancelled request gives the general cancellation code, not a directory one.
    case 0x58: return kCancelled;
    case 0x59: return kDsParamError;
    case 0x5A: return kNotEnoughMemory;
    case 0x5B: return kDsServerDown;
    case 0x5C: return kDsNotSupported;
    case 0x5D: return kDsControlNotFound;
    case 0x5E: return kDsNoResultsReturned;
    case 0x60: return kDsClientLoop;
    case 0x61: return kDsReferralLimitExceeded;
    // Any other value, including ones outside the LDAP range, ends here.
    default: return kDsOperationsError;
    }
}

} // namespace platform
