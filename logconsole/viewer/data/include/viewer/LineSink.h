#pragma once
// Something else built from the indexing pass over a log: it gets every line as the viewer
// shows it, in order, on the indexing thread. finish(false) when the pass was cancelled or
// failed, finish(true) when it read the whole log.

#include <QStringView>
#include <QtGlobal>

class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void addLine(qint64 lineNumber, QStringView text) = 0;
    virtual void finish(bool complete) = 0;
};
