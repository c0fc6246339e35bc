#pragma once
// CSV as RFC 4180 writes it: fields separated by commas, records ended by CR LF, a field that
// holds a comma, a double quote, CR or LF enclosed in double quotes with its quotes doubled.
// UTF-8; the first record holds the column captions.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Sessions {

QByteArray CsvRecord(const QStringList& fields);

// Writes the captions and the rows to path (replaced whole, or left as it was on a failure).
bool WriteCsv(const QString& path, const QStringList& captions, const QList<QStringList>& rows, QString* error = nullptr);

} // namespace Sessions
