#pragma once
// Writes a shown log as an RTF document: Courier New 8 pt, every piece in the colours and
// font styles of its style, one paragraph line break per log line.

#include "viewer/LogDocument.h"
#include "viewer/LogScanner.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

class LineSnapshot;

class LogViewer;

// The document as RTF text (7-bit: non-ASCII characters are written as \uN? escapes).
QByteArray LogRtf(const LogDocument& doc, const LogScanner& scanner);

// Writes the viewer's current text to path. False with a reason in *error when the file cannot
// be written; the caller reports it.
bool WriteLogRtf(const LogDocument& doc, const LogScanner& scanner, const QString& path,
                 QString* error);
bool WriteLogRtf(const LogViewer& viewer, const QString& path, QString* error);

enum class RtfOutcome { Written, Cancelled, Failed };

// The same from a worker thread: lines is the whole document from its first line. Cancelled
// or failed, the file at path is left as it was (no half file).
RtfOutcome WriteLogRtf(const LineSnapshot& lines, const LogScanner& scanner, const QString& path,
                       const std::atomic<bool>& cancelled, QString* error,
                       const std::function<void(qint64)>& done = {});
