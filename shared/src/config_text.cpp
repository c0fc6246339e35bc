#include "shared/ConfigText.h"

#include "shared/Utils.h"

#include <QFile>
#include <QStringDecoder>

namespace ConfigText {

QString Decode(QByteArray bytes)
{
    // Notepad starts its UTF-8 files with a byte-order mark.
    static constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(kUtf8Bom))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return Utils::FromAnsi(bytes); // an older file in the ANSI code page
    return text;
}

Lines Read(const QString& path)
{
    Lines result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.opened = true;
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        result.truncated = true;
        bytes.truncate(kMaxBytes);
        // A line cut in the middle would give a wrong value: it goes with the rest.
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    const QString text = Decode(bytes);
    result.lines = text.split(u'\n');
    if (!result.lines.isEmpty() && result.lines.constLast().isEmpty())
        result.lines.removeLast();
    for (QString& line : result.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return result;
}

QString TruncatedText(bool french)
{
    return french ? QStringLiteral("fichier de plus de 1 Mio : les lignes après le premier Mio sont ignorées")
                  : QStringLiteral("file larger than 1 MiB : the lines after the first MiB are ignored");
}

} // namespace ConfigText
