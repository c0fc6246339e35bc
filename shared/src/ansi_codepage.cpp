#include "shared/Utils.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Utils {

QByteArray ToAnsi(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

QString FromAnsi(const QByteArray& text)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(text);
}

QByteArray ToOem(const QString& text)
{
    QStringEncoder encoder("IBM850");
    return encoder.encode(text);
}

} // namespace Utils
