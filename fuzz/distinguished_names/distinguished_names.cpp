// Distinguished names taken apart and put together again: a DN that splits joins into one
// that splits into the same names, and names built from any values (commas, plus signs,
// quotes, backslashes, leading spaces, UTF-8) come back unchanged through a join and a split.
#include "FuzzCheck.h"

#include "platform/distinguished_names.h"

#include <QList>
#include <QStringDecoder>

namespace {

using platform::dn::Rdn;

std::string showRdns(const std::vector<Rdn>& rdns)
{
    std::string out;
    for (const Rdn& rdn : rdns) {
        out += '[';
        for (const auto& a : rdn) out += Fuzz::show(QByteArray::fromStdString(a.type)) + "=\"" + Fuzz::show(QByteArray::fromStdString(a.value)) + "\" ";
        out += ']';
    }
    return out;
}

bool sameRdns(const std::vector<Rdn>& a, const std::vector<Rdn>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (a[i][j].type != b[i][j].type || a[i][j].value != b[i][j].value) return false;
    }
    return true;
}

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: only the conversion to a QString decodes.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace dn = platform::dn;
    Fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const QByteArray bytes = in.rest();

    if (mode & 1) {
        // The input as a DN: split, join, split again.
        // DNs come as UTF-8 text (from QString or the directory); a value that an escape such
        // as \80 makes other than UTF-8 cannot be written back, and Join says so with "".
        if (!validUtf8(bytes)) return 0;
        std::vector<Rdn> rdns;
        if (!dn::Split(bytes.toStdString(), rdns)) return 0;
        for (const Rdn& rdn : rdns)
            for (const auto& a : rdn)
                if (!validUtf8(QByteArray::fromStdString(a.value))) return 0;
        const std::string joined = dn::Join(rdns);
        std::vector<Rdn> again;
        FUZZ_CHECK(dn::Split(joined, again), "the join of a split DN does not split: " << Fuzz::show(QByteArray::fromStdString(joined)));
        FUZZ_CHECK(sameRdns(rdns, again), "split " << showRdns(rdns) << "\n joined " << Fuzz::show(QByteArray::fromStdString(joined))
                                                   << "\n split again " << showRdns(again));
        FUZZ_CHECK(dn::Join(again) == joined, "joining twice differs");
        (void)dn::DnsName(bytes.toStdString());
        return 0;
    }

    // Names from the input: values separated by NUL, each with a type chosen by a byte, a
    // '+' joining it to the one before when that byte says so. Values are text (UTF-8).
    static const char* const types[] = {"CN", "OU", "DC", "O", "L", "ST", "C", "UID", "street", "cn"};
    std::vector<Rdn> rdns;
    for (const QByteArray& piece : bytes.split('\0')) {
        if (piece.isEmpty() || !validUtf8(piece.mid(1))) return 0;
        const auto choice = static_cast<unsigned char>(piece[0]);
        dn::Attribute a{types[choice % std::size(types)], piece.mid(1).toStdString()};
        if (a.value.empty()) return 0;
        if ((choice & 0x80) && !rdns.empty())
            rdns.back().push_back(a);
        else
            rdns.push_back({a});
    }
    const std::string joined = dn::Join(rdns);
    std::vector<Rdn> back;
    FUZZ_CHECK(dn::Split(joined, back), "built from " << showRdns(rdns) << "\n joined " << Fuzz::show(QByteArray::fromStdString(joined)) << " does not split");
    FUZZ_CHECK(sameRdns(rdns, back), "built " << showRdns(rdns) << "\n joined " << Fuzz::show(QByteArray::fromStdString(joined))
                                              << "\n split " << showRdns(back));
    return 0;
}
