#pragma once

#include "log_collector.h"
#include "logarchive/LogArchiver.h"
#include "logarchive/ZipWriter.h"

#include <atomic>
#include <functional>
#include <vector>

namespace LogArchive {

struct PipelineResult {
    int entriesWritten = 0;
    QList<LeftOut> leftOut; // logs that could not be read
    bool writeFailed = false; // the archive file itself failed: writer.error() says why
    bool cancelled = false;
};

// Deflates the logs at level 1 on `workers` threads, in pieces of at most a few MiB so
// that a large log uses both cores too, while the calling thread writes the entries in
// the order of `logs`. A log is read up to the size it had when it was listed: a log
// that grows meanwhile is archived as it was then. progress(done, total) runs on the
// calling thread after each log.
PipelineResult WriteEntries(ZipWriter& writer, const std::vector<LogSource>& logs, int workers,
                            const std::atomic<bool>& cancel,
                            const std::function<void(int, int)>& progress);

} // namespace LogArchive
