#pragma once
// The viewer's lines as they stand at one moment, for a worker thread that goes through them
// (find, RTF export) while the window goes on. File lines are read again from the same open
// file with the indexing pass's own splitter and decoder, so the text is exactly the one
// shown; edited lines are copied. Later growth of the file is not seen.

#include "viewer/LineNumber.h"
#include "viewer/LogDecoding.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ByteFinder;
class LogDocument;
class LogFile;
struct LineStretch;

class LineSnapshot {
public:
    // Lines [from, to) of the document; called on the document's thread.
    static std::shared_ptr<const LineSnapshot> take(const LogDocument& doc, qsizetype from, qsizetype to);

    qsizetype firstLine() const { return first_; }
    qsizetype endLine() const { return end_; }
    // What going through every line costs, in bytes of the file (and characters of edits).
    qint64 work() const { return work_; }
    LogEncoding encoding() const { return encoding_; }

    // onLine(line, text) for every line in order; it returns false to stop there. Between
    // lines, cancelled stops the walk (false then) and done(work so far) tells the progress.
    // A file that cannot be read throws std::runtime_error.
    using OnLine = std::function<bool(qsizetype line, const QString& text)>;
    bool forEach(const std::atomic<bool>& cancelled, const OnLine& onLine,
                 const std::function<void(qint64)>& done = {}) const;

    // The same lines in pieces of a bounded number of lines, for walks that go backwards
    // a piece at a time (each piece is read forwards).
    size_t pieceCount() const { return pieces_.size(); }
    bool forEachInPiece(size_t piece, const std::atomic<bool>& cancelled, const OnLine& onLine) const;
    qint64 pieceWork(size_t piece) const;

    // The same walks handing over only candidate lines: in a windows-1252 or UTF-8 log, the
    // lines whose raw bytes hold the finder's text, found before anything is decoded; every
    // edited line, and every line of a UTF-16 log. Lines come decoded as forEach gives them.
    // A null finder hands over every line.
    bool forEachCandidate(const ByteFinder* finder, const std::atomic<bool>& cancelled, const OnLine& onLine,
                          const std::function<void(qint64)>& done = {}) const;
    bool forEachCandidateInPiece(size_t piece, const ByteFinder* finder, const std::atomic<bool>& cancelled,
                                 const OnLine& onLine) const;

private:
    struct Piece {
        qsizetype first = 0;  // document line
        qsizetype count = 0;
        FileOffset from, to;  // file lines: their bytes
        std::vector<QString> edited;  // edited lines: their text (count of them)
        bool isEdited = false;
    };
    LineStretch stretchOf(const Piece& p) const;
    bool forEachEdited(const Piece& p, const std::atomic<bool>& cancelled, const OnLine& onLine) const;

    std::shared_ptr<const LogFile> file_;
    LogEncoding encoding_ = LogEncoding::Ansi;
    std::vector<Piece> pieces_;
    qsizetype first_ = 0, end_ = 0;
    qint64 work_ = 0;
};
