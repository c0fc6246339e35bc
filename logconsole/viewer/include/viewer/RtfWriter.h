#pragma once
// Writes a shown log as an RTF document: Courier New 8 pt, every piece in the colours and
// font styles of its style, one paragraph line break per log line.

#include "viewer/LogDocument.h"
#include "viewer/LogScanner.h"

#include <QByteArray>
#include <QString>

class LogViewer;

// The document as RTF text (7-bit: non-ASCII characters are written as \uN? escapes).
QByteArray LogRtf(const LogDocument& doc, const LogScanner& scanner);

// Writes the viewer's current text to path. False with a reason in *error when the file cannot
// be written; the caller reports it.
bool WriteLogRtf(const LogDocument& doc, const LogScanner& scanner, const QString& path,
                 QString* error);
bool WriteLogRtf(const LogViewer& viewer, const QString& path, QString* error);
