// Our own texts for the codes this layer and the directory return. Windows
// codes and LDAP codes share one table, as they share the system's; where a
// number is both, the Windows text wins. HRESULTs of the Windows facility read
// the text of their Windows code.

#include "platform/message_table.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

struct Message {
    ResultCode code;
    std::u16string_view text;
};

constexpr Message kMessages[] = {
    // Windows system and network codes.
    {0, u"The operation succeeded.\r\n"},
    {5, u"Access denied: you do not have the rights for this operation.\r\n"},
    {8, u"There is not enough memory to finish the operation.\r\n"},
    {14, u"The system ran out of memory.\r\n"},
    {87, u"One of the values given is not valid.\r\n"},
    {111, u"The name is too long for the buffer given.\r\n"},
    {122, u"The buffer given is too small for the data.\r\n"},
    {234, u"More data is available than the buffer can hold.\r\n"},
    {1004, u"The kind of information asked for is not known.\r\n"},
    {1307, u"This security identifier cannot become the owner of the object.\r\n"},
    {1311, u"No logon server is available to handle the request.\r\n"},
    {1325, u"The domain refused the new password.\r\n"
           u"It may be too short, too simple, or one that was used recently.\r\n"},
    {1326, u"The user name or the password is wrong.\r\n"},
    {1332, u"The user's name is not available in that form.\r\n"},
    {1355, u"The domain is not known or cannot be reached.\r\n"},
    {1722, u"The server cannot be reached.\r\n"},
    {1787, u"This computer has no account in the domain.\r\n"},
    {2453, u"No domain controller could be found for the domain.\r\n"},
    // Directory errors.
    {8202, u"The object has no such attribute or value.\r\n"},
    {8203, u"The value does not have the attribute's syntax.\r\n"},
    {8204, u"The attribute type is not defined in the directory.\r\n"},
    {8205, u"The attribute or value is already there.\r\n"},
    {8206, u"The directory server is busy.\r\n"},
    {8207, u"The directory service is not available.\r\n"},
    {8212, u"The change breaks the rules of the object's class.\r\n"},
    {8213, u"This cannot be done on an object that has children.\r\n"},
    {8214, u"This cannot be done on the object's naming attribute.\r\n"},
    {8215, u"The object's class cannot be changed.\r\n"},
    {8224, u"The directory server reported an operations error.\r\n"},
    {8225, u"The directory server reported a protocol error.\r\n"},
    {8226, u"The time limit of the directory request was exceeded.\r\n"},
    {8227, u"The size limit of the directory request was exceeded.\r\n"},
    {8228, u"The directory server's administrative limit was exceeded.\r\n"},
    {8229, u"The comparison came out false.\r\n"},
    {8230, u"The comparison came out true.\r\n"},
    {8231, u"The directory server does not support this way of signing in.\r\n"},
    {8232, u"The directory server requires a stronger way of signing in.\r\n"},
    {8233, u"This way of signing in is not appropriate here.\r\n"},
    {8234, u"The way of signing in is not known.\r\n"},
    {8235, u"The directory server referred the request elsewhere.\r\n"},
    {8236, u"A critical extension of the request is not available.\r\n"},
    {8237, u"The directory requires an encrypted connection for this operation.\r\n"},
    {8238, u"The matching rule does not suit the attribute.\r\n"},
    {8239, u"The directory refused the value: a constraint was violated.\r\n"},
    {8240, u"There is no such object in the directory.\r\n"},
    {8241, u"An alias in the directory has a problem.\r\n"},
    {8242, u"The distinguished name is not valid.\r\n"},
    {8243, u"The object is a leaf.\r\n"},
    {8244, u"An alias could not be followed.\r\n"},
    {8245, u"The directory server is unwilling to do this.\r\n"},
    {8246, u"The directory server detected a loop.\r\n"},
    {8247, u"The name breaks the naming rules of the directory.\r\n"},
    {8248, u"The result of the request is too large.\r\n"},
    {8249, u"The request concerns several directory servers.\r\n"},
    {8250, u"The directory server cannot be reached.\r\n"},
    {8251, u"A local error occurred in the directory client.\r\n"},
    {8252, u"The directory client could not encode the request.\r\n"},
    {8253, u"The directory client could not decode the answer.\r\n"},
    {8254, u"The search filter is not valid.\r\n"},
    {8255, u"A parameter of the directory request is not valid.\r\n"},
    {8256, u"The directory client does not support this.\r\n"},
    {8257, u"The directory server returned no results.\r\n"},
    {8258, u"A control of the request was not found.\r\n"},
    {8259, u"The directory client detected a loop.\r\n"},
    {8260, u"Too many referrals were followed.\r\n"},
    {8305, u"The object already exists.\r\n"},
    {8333, u"The directory object was not found.\r\n"},
    {8344, u"You do not have the rights for this directory operation.\r\n"},
    // LDAP result codes not taken by a Windows code above.
    {0x01, u"The directory server reported an operations error.\r\n"},
    {0x02, u"The directory server reported a protocol error.\r\n"},
    {0x03, u"The time limit of the search was exceeded.\r\n"},
    {0x04, u"The size limit of the search was exceeded.\r\n"},
    {0x07, u"The directory server does not support this way of signing in.\r\n"},
    {0x0A, u"The directory server referred the request elsewhere.\r\n"},
    {0x0B, u"The directory server's administrative limit was exceeded.\r\n"},
    {0x0C, u"A critical extension of the request is not available.\r\n"},
    {0x0D, u"The directory requires an encrypted connection.\r\n"},
    {0x10, u"No such attribute.\r\n"},
    {0x11, u"Undefined attribute type.\r\n"},
    {0x13, u"A constraint was violated.\r\n"},
    {0x14, u"The attribute or value exists already.\r\n"},
    {0x15, u"Invalid attribute syntax.\r\n"},
    {0x20, u"No such object.\r\n"},
    {0x22, u"Invalid distinguished name syntax.\r\n"},
    {0x30, u"Inappropriate authentication.\r\n"},
    {0x31, u"Invalid credentials.\r\n"},
    {0x32, u"Insufficient access rights.\r\n"},
    {0x33, u"The directory server is busy.\r\n"},
    {0x34, u"The directory server is unavailable.\r\n"},
    {0x35, u"The directory server is unwilling to perform the operation.\r\n"},
    {0x36, u"The directory server detected a loop.\r\n"},
    {0x40, u"Naming violation.\r\n"},
    {0x41, u"Object class violation.\r\n"},
    {0x42, u"Not allowed on a non-leaf object.\r\n"},
    {0x43, u"Not allowed on the naming attribute.\r\n"},
    {0x44, u"The entry already exists.\r\n"},
    {0x45, u"The object class cannot be modified.\r\n"},
    {0x47, u"The operation affects several directory servers.\r\n"},
    {0x50, u"An unknown directory error occurred.\r\n"},
    {0x51, u"The directory server is down or cannot be reached.\r\n"},
    {0x52, u"A local error occurred; check that you have valid domain credentials.\r\n"},
    {0x53, u"The request could not be encoded.\r\n"},
    {0x54, u"The answer could not be decoded.\r\n"},
    {0x55, u"The directory request timed out.\r\n"},
    {0x56, u"Unknown authentication method.\r\n"},
    {0x57, u"The search filter is not valid.\r\n"},
    {0x58, u"The request was cancelled.\r\n"},
    {0x59, u"A parameter is not valid.\r\n"},
    {0x5A, u"The directory client ran out of memory.\r\n"},
    {0x5B, u"No connection could be made to the directory server.\r\n"},
    {0x5C, u"Not supported by this directory client.\r\n"},
    {0x5D, u"Control not found.\r\n"},
    {0x5E, u"No results were returned.\r\n"},
    {0x5F, u"More results are to be returned.\r\n"},
    {0x60, u"Client loop detected.\r\n"},
    {0x61, u"Referral limit exceeded.\r\n"},
    // COM result codes of the directory objects.
    {0x80004001, u"Not implemented.\r\n"},
    {0x80004002, u"The object does not offer the interface asked for.\r\n"},
    {0x80004003, u"A pointer is not valid.\r\n"},
    {0x80004005, u"Unspecified error.\r\n"},
    {0x80005000, u"The directory path is not valid.\r\n"},
    {0x80005004, u"The directory object is not known.\r\n"},
    {0x80005005, u"The property is not set.\r\n"},
    {0x80005008, u"A parameter of the directory object is not valid.\r\n"},
    {0x8000500C, u"The value cannot be converted to the type asked for.\r\n"},
    {0x8000500D, u"The property was not found in the cache.\r\n"},
};

const Message* Find(ResultCode code)
{
    // First match wins: the Windows codes come first.
    for (const Message& m : kMessages)
        if (m.code == code)
            return &m;
    return nullptr;
}

} // namespace

std::uint32_t FormatMessage(std::uint32_t flags, ResultCode code, std::uint32_t /*languageId*/,
                            char16_t* buffer, std::uint32_t size)
{
    if (!(flags & kFormatMessageFromSystem) || !buffer || size == 0)
        return 0;
    const Message* message = Find(code);
    if (!message && (code & 0xFFFF0000u) == 0x80070000u)
        message = Find(code & 0xFFFFu);
    if (!message || message->text.size() + 1 > size)
        return 0;
    std::copy(message->text.begin(), message->text.end(), buffer);
    buffer[message->text.size()] = u'\0';
    return static_cast<std::uint32_t>(message->text.size());
}

} // namespace platform
