#include "passwordtool/PasswordGenerator.h"

#include "passwordtool/SecretText.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>

namespace PasswordTool {

namespace {

// No I, O, l, 0, 1: nothing to mistake over the telephone.
constexpr char kCapitals[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr char kSmall[] = "abcdefghijkmnopqrstuvwxyz";
constexpr char kDigits[] = "23456789";
constexpr char kSigns[] = "-_!?#%+=@*";

// A uniform number below bound from the system's cryptographic source,
// without the bias of a plain modulo.
quint32 UniformBelow(quint32 bound)
{
    const quint32 limit = std::numeric_limits<quint32>::max() - std::numeric_limits<quint32>::max() % bound;
    quint32 value = 0;
    do
        value = QRandomGenerator::system()->generate();
    while (value >= limit);
    return value % bound;
}

template <std::size_t N>
QChar Draw(const char (&set)[N])
{
    return QLatin1Char(set[UniformBelow(N - 1)]);
}

bool ContainsAny(const QString& password, const QStringList& names)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return name.size() >= 3 && password.contains(name, Qt::CaseInsensitive);
    });
}

} // namespace

QStringList NameParts(const QString& displayName)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,.\\-_#]+"));
    QStringList parts;
    for (const QString& part : displayName.split(separators, Qt::SkipEmptyParts))
        if (part.size() >= 3)
            parts << part;
    return parts;
}

QString GeneratePassword(const PasswordPolicy& policy, const QStringList& names)
{
    const int length = std::max(policy.minLength, kGeneratedMinLength);
    static const QString all =
        QString::fromLatin1(kCapitals) + QLatin1String(kSmall) + QLatin1String(kDigits) + QLatin1String(kSigns);
    SecretText candidate;
    for (;;) {
        QString& text = candidate.text();
        WipeText(text);
        text.reserve(length);
        // One of each kind, the rest from all of them, then shuffled.
        text += Draw(kCapitals);
        text += Draw(kSmall);
        text += Draw(kDigits);
        text += Draw(kSigns);
        while (text.size() < length)
            text += all.at(UniformBelow(static_cast<quint32>(all.size())));
        for (qsizetype i = text.size() - 1; i > 0; --i)
            std::swap(text[i], text[UniformBelow(static_cast<quint32>(i + 1))]);
        if (!ContainsAny(text, names))
            return QString(text.constData(), text.size()); // a copy; the candidate is wiped
    }
}

} // namespace PasswordTool
