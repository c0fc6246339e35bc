/*
 * Writes a caption record and then rows as a CSV file, with each field in UTF-8.
 */
#include "sessions/CsvWriter.h"

#include <QSaveFile>

namespace Sessions {

QByteArray CsvRecord(const QStringList& fields)
{
    QByteArray record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += ',';
        const QByteArray field = fields[i].toUtf8();
        // Only fields holding a comma, quote, CR or LF are quoted; inside quotes each quote is
        // doubled, so a"b is written as "a""b".
        const bool quoted = field.contains(',') || field.contains('"') || field.contains('\r') || field.contains('\n');
        if (!quoted) {
            record += field;
            continue;
        }
        record += '"';
        for (char c : field) {
            if (c == '"')
                record += '"';
            record += c;
        }
        record += '"';
    }
    record += "\r\n";
    return record;
}

bool WriteCsv(const QString& path, const QStringList& captions, const QList<QStringList>& rows, QString* error)
{
    // QSaveFile replaces the file at path only on a successful commit(), so a failed write leaves
    // any earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(CsvRecord(captions));
    for (const QStringList& row : rows)
        file.write(CsvRecord(row));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Sessions
