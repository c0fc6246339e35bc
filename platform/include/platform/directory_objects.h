#pragma once

// Directory objects addressed by paths LDAP://server/DN, shaped like the
// Windows directory object interfaces (ADsGetObject and IADsUser).
//
// One connection per server (and security setting) is shared by every object
// of that server and kept while any of them, or a server hold, is alive.
// Get answers from a property cache filled by one read of the object when it
// is obtained. Put and SetPassword are collected and sent by SetInfo as one
// modify; SetPassword is refused unless the connection is encrypted.
// Failures are HRESULTs of the directory's Windows error; kNoCredentials when
// the bind failed for want of a valid Kerberos ticket. Every request has the
// time limits of the LDAP client and watches the thread's cancel flag.

#include "platform/result_codes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    friend bool operator==(const Guid&, const Guid&) = default;
};

extern const Guid kIidIUnknown;
extern const Guid kIidIADs;
extern const Guid kIidIADsUser; // {3E37E320-17E2-11CF-ABC4-02608C9E7553}

// A value as Get returns it and Put takes it.
struct Variant {
    // BytesArray: several values of which some are not text (SIDs).
    enum class Type { Empty, Text, Int32, Bytes, TextArray, BytesArray };
    Type type = Type::Empty;
    std::u16string text;
    std::int32_t int32 = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::u16string> textArray;
    std::vector<std::vector<std::uint8_t>> bytesArray;

    static Variant FromInt32(std::int32_t value)
    {
        Variant v;
        v.type = Type::Int32;
        v.int32 = value;
        return v;
    }
};

class IADsUser {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    // kAdsPropertyNotFound for a name the object does not have.
    virtual ResultCode Get(const char16_t* name, Variant& value) = 0;
    virtual ResultCode Put(const char16_t* name, const Variant& value) = 0;
    // Reads the object again into the property cache.
    virtual ResultCode GetInfo() = 0;
    // Reads the named attributes into the property cache, also those the
    // directory makes only when asked by name (tokenGroups).
    virtual ResultCode GetInfoEx(const std::vector<std::u16string>& names)
    {
        (void)names;
        return hresult::kNotImplemented;
    }
    // Sends what Put and SetPassword collected, as one modify.
    virtual ResultCode SetInfo() = 0;
    // Collects the password for the next SetInfo; refused with
    // HRESULT_FROM_WIN32(kDsConfidentialityRequired) on a connection that is
    // not encrypted, and nothing is sent.
    virtual ResultCode SetPassword(const char16_t* newPassword) = 0;

protected:
    virtual ~IADsUser() = default;
};

constexpr std::uint32_t kAdsSecureAuthentication = 0x1;
constexpr std::uint32_t kAdsUseSigning = 0x40;
constexpr std::uint32_t kAdsUseSealing = 0x80;

// The object at path, asked for iid (IUnknown, IADs, IADsUser: all give the
// same object). Secure authentication with sealing.
ResultCode ADsGetObject(const char16_t* path, const Guid& iid, void** object);
// The same with the given authentication flags; only the caller's own
// identity is used (no name or password is taken).
ResultCode ADsOpenObject(const char16_t* path, std::uint32_t flags, const Guid& iid,
                         void** object);

using ADsGetObjectFn = ResultCode (*)(const char16_t*, const Guid&, void**);

// Keeps the connection to server (as written in paths) open while held, so
// that objects obtained one after the other share one bind.
struct AdsServerHold;
AdsServerHold* AdsHoldServer(const char16_t* server, std::uint32_t flags);
// Announces that the objects dns (distinguished names on the held server) are
// about to be obtained one after the other for the given attributes: their
// reads are sent ahead, a window at a time, and each object obtained takes
// its own answer. Getting another attribute from such an object reads it whole.
void AdsExpectReads(AdsServerHold* hold, const std::vector<std::u16string>& dns,
                    const std::vector<std::u16string>& attributes);
// A paged subtree search on the held server's connection, so that a search
// and the reads of what it found bind once: the DNs (UTF-8) of the entries
// below base (UTF-8) that match filter (UTF-8), in the server's order.
// Returns 0 once connected and bound, else the bind's LDAP code (kLocalError
// without a valid Kerberos ticket) or 1 when no connection could be made;
// searchCode gets the search's own LDAP code, 0 when every page came (the
// entries of the pages before a failure are kept). With readAttributes, the
// search also brings each entry's values of them and the entries found are
// announced as by AdsExpectReads, already answered: obtaining them for those
// attributes then sends nothing more.
// pageArrived, when given, is called on the searching thread after each page
// that brought entries, with dns so far and where that page's entries begin;
// the connection is free meanwhile, so that the page's entries can be
// obtained before the next page is asked for. The page is forgotten after
// the call (dns ends empty, and what was not obtained of it is read from the
// server if asked for later).
using AdsPageArrived = std::function<void(const std::vector<std::string>& dns, std::size_t from)>;
ResultCode AdsSearchDns(AdsServerHold* hold, const std::string& base, const std::string& filter,
                        std::vector<std::string>& dns, ResultCode& searchCode,
                        const std::vector<std::u16string>& readAttributes = {},
                        const AdsPageArrived& pageArrived = {});
void AdsReleaseServer(AdsServerHold* hold);

} // namespace platform
