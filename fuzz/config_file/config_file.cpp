// The configuration readers on any bytes: VeskPasswords.cfg (decoding, trimming, keys,
// booleans, the domain placeholder) and the LogRoot= setting of VeskJournal.conf.
#include "FuzzCheck.h"

#include "passwordtool/ConfigFile.h"
#include "shared/DataPlaces.h"

#include <QStringDecoder>
#include <QStringTokenizer>

namespace {

// Any code point up to 32 counts: the space and every control character below it.
bool isBlank(QChar c) { return c.unicode() <= 32; }

void checkLine(const QString& line)
{
    using namespace PasswordTool;
    const QString trimmed = TrimControlChars(line);
    // Trimming may only remove characters from the ends, so the trimmed line must leave no blank
    // at either end and must not change when trimmed again.
    FUZZ_CHECK(line.contains(trimmed), "the trimmed line is not in the line");
    FUZZ_CHECK(trimmed.isEmpty() || (!isBlank(trimmed.front()) && !isBlank(trimmed.back())),
               "a blank at an end of " << Fuzz::show(trimmed));
    FUZZ_CHECK(TrimControlChars(trimmed) == trimmed, "trimming twice changes " << Fuzz::show(trimmed));
    const QString value = ConfigValue(trimmed);
    FUZZ_CHECK(trimmed.endsWith(value), "the value is not the line's end");
    // When the value is not empty it is everything after the first '='. A line without '=' gives
    // indexOf -1, so mid(0) compares the whole line.
    if (!value.isEmpty()) FUZZ_CHECK(trimmed.mid(trimmed.indexOf(u'=') + 1) == value, "the value is not after the first =");
    // From either starting value, a refused value must leave the flag as it was.
    for (bool start : {false, true}) {
        bool flag = start;
        if (!ParseConfigBoolean(value, flag))
            FUZZ_CHECK(flag == start, "a refused boolean changed the flag: " << Fuzz::show(value));
    }
    // The placeholder replaced once, in any letter case; a path without it left alone.
    const QString dn = QStringLiteral("DC=corp,DC=example,DC=test");
    const QString replaced = ReplaceDomainPlaceholder(trimmed, dn);
    const qsizetype at = trimmed.indexOf(QLatin1String(kDomainPlaceholder), 0, Qt::CaseInsensitive);
    if (at < 0) {
        FUZZ_CHECK(replaced == trimmed, "changed without a placeholder: " << Fuzz::show(trimmed));
    } else {
        // sizeof counts the characters of the array plus its terminating NUL, so 1 is subtracted.
        const qsizetype placeholderSize = qsizetype(sizeof kDomainPlaceholder - 1);
        // Only the first match, found without regard to letter case, is expected to be replaced.
        FUZZ_CHECK(replaced == trimmed.left(at) + dn + trimmed.mid(at + placeholderSize),
                   "replaced as " << Fuzz::show(replaced));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace PasswordTool;
    Fuzz::Input in(data, size);
    const QByteArray bytes = in.rest();

    // UTF-8 when the bytes are UTF-8 (a mark dropped), else one character per byte.
    const QString text = DecodeConfigText(bytes);
    // A leading UTF-8 byte order mark is dropped before the reference decode.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // Stateless, so hasError reflects this one decode of the whole body.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(body);
    if (!utf8.hasError())
        FUZZ_CHECK(text == asUtf8, "valid UTF-8 decoded as " << Fuzz::show(text));
    else
        FUZZ_CHECK(text.size() == body.size(), "windows-1252 text of " << text.size() << " characters for "
                                                                       << body.size() << " bytes");

    ConfigSettings lineByLine;
    // Splits on LF only, and applies each trimmed line in order to build the expected settings.
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        checkLine(line.toString());
        ApplyConfigLine(TrimControlChars(line.toString()), lineByLine);
    }
    // One file serves both readers.
    const QString file = Fuzz::scratchFile(".cfg", bytes);
    ConfigSettings fromFile;
    ReadConfigFile(file, fromFile);
    // Reading the file must give the same four settings as applying its lines one by one.
    FUZZ_CHECK(fromFile.LdapPath == lineByLine.LdapPath && fromFile.LdapFilter == lineByLine.LdapFilter
                   && fromFile.MustChangePassword == lineByLine.MustChangePassword
                   && fromFile.HideMustChange == lineByLine.HideMustChange,
               "the file reads other settings than its lines");

    // VeskJournal.conf: the last LogRoot= names a folder, made absolute.
    const QString root = DataPlaces::LogRootSetting(file);
    // A LogRoot result is either empty or an absolute path that ends in '/'.
    FUZZ_CHECK(root.isEmpty() || (root.startsWith(u'/') && root.endsWith(u'/')), "LogRoot read as " << Fuzz::show(root));
    return 0;
}
