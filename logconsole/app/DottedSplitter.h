#pragma once

// A splitter whose handle is grey with a dotted grip.

#include <QSplitter>

class DottedSplitter : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override;
};
