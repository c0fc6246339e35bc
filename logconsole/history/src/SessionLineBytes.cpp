#include "history/SessionLineBytes.h"

#include <array>
#include <cstring>

namespace History {
namespace {

// Days since 1970-01-01 of a real day of the Gregorian calendar from year 1 on, as QDate
// counts them, worked out in place: this runs on every session line of a store.
bool CivilDay(int y, int m, int d, qint64* day)
{
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    if (d > kMonthDays[m - 1] + (m == 2 && leap))
        return false;
    // The year taken to start in March, so that the leap day comes last.
    const int year = m <= 2 ? y - 1 : y;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    *day = qint64(era) * 146097 + dayOfEra - 719468;
    return true;
}

// The bytes a value may hold: one look-up a byte instead of four comparisons.
constexpr auto kValueByte = [] {
    std::array<bool, 256> ok{};
    for (int c = 0x20; c <= 0x7E; ++c)
        ok[std::size_t(c)] = c != '"' && c != '[';
    return ok;
}();

class Cursor {
public:
    static constexpr int kDateBytes = 10;

    explicit Cursor(QByteArrayView line) : p_(line.data()), end_(line.data() + line.size()) {}

    bool atEnd() const { return p_ == end_; }
    bool take(std::string_view text)
    {
        if (std::size_t(end_ - p_) < text.size() || std::memcmp(p_, text.data(), text.size()) != 0)
            return false;
        p_ += text.size();
        return true;
    }
    // Exactly `digits` decimal digits.
    bool number(int digits, int* value)
    {
        if (end_ - p_ < digits)
            return false;
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = p_[i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        p_ += digits;
        *value = v;
        return true;
    }
    // dd/mm/yyyy naming a real day. A log's lines come a day at a time: the last day read on
    // this thread is known by its text, and working a day out costs more than the rest of a line.
    bool date(qint64* day)
    {
        struct KnownDay {
            bool known = false;
            char text[kDateBytes] = {};
            qint64 day = 0;
        };
        thread_local KnownDay known;
        if (known.known && end_ - p_ >= kDateBytes && std::memcmp(p_, known.text, kDateBytes) == 0) {
            p_ += kDateBytes;
            *day = known.day;
            return true;
        }
        const char* start = p_;
        int d = 0, m = 0, y = 0;
        if (!number(2, &d) || !take("/") || !number(2, &m) || !take("/") || !number(4, &y) || !CivilDay(y, m, d, day))
            return false;
        known.known = true;
        std::memcpy(known.text, start, kDateBytes);
        known.day = *day;
        return true;
    }
    // hh:mm:ss of a real time of day.
    bool time(int* seconds)
    {
        int h = 0, m = 0, s = 0;
        if (!number(2, &h) || !take(":") || !number(2, &m) || !take(":") || !number(2, &s))
            return false;
        if (h > 23 || m > 59 || s > 59)
            return false;
        *seconds = h * 3600 + m * 60 + s;
        return true;
    }
    // label="value": printable ASCII without '"' or '[', not empty, no blank at either end (the
    // text reader trims values; a '[' could be read as a second marker).
    bool value(std::string_view label, std::string_view* out)
    {
        if (!take(label))
            return false;
        const char* start = p_;
        while (p_ != end_ && kValueByte[static_cast<unsigned char>(*p_)])
            ++p_;
        if (p_ == end_ || *p_ != '"' || p_ == start || start[0] == ' ' || p_[-1] == ' ')
            return false;
        *out = std::string_view(start, std::size_t(p_ - start));
        ++p_; // the closing quote
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

bool ReadMarker(Cursor& c, ByteSessionLine* out)
{
    if (c.take("[LOGON] ")) {
        out->kind = LineKind::Logon;
        out->marker = LogonMarker::Plain;
    } else if (c.take("[LOGOFF] ")) {
        out->kind = LineKind::Logoff;
        out->marker = LogonMarker::Plain;
    } else if (c.take("[LOGON.] ")) {
        out->kind = LineKind::Logon;
        out->marker = LogonMarker::Dot;
    } else if (c.take("[LOGON_] ")) {
        out->kind = LineKind::Logon;
        out->marker = LogonMarker::Underscore;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool ReadSessionLineBytes(QByteArrayView line, ByteSessionLine* out)
{
    *out = ByteSessionLine();
    const char* d = line.data();
    const std::size_t n = std::size_t(line.size());
    // Neither byte can stand for anything else in Ansi or UTF-8 text. A session line starts
    // with one of them.
    if (n == 0 || (d[0] != '[' && d[0] != '#' && !std::memchr(d, '[', n) && !std::memchr(d, '#', n)))
        return true;

    Cursor c(line);
    if (d[0] == '#') {
        if (!c.take("### ") || !c.date(&out->day) || !c.take(" ###") || !c.atEnd())
            return false;
        out->kind = LineKind::Day;
        return true;
    }
    if (!ReadMarker(c, out) || !c.date(&out->day) || !c.take(" ") || !c.time(&out->seconds) ||
        !c.value(" Server=\"", &out->server) || !c.value(" Computer=\"", &out->computer) ||
        !c.value(" User=\"", &out->user) || !c.atEnd())
        return false;
    return true;
}

} // namespace History
