/*
 * Supplies the splitter's handles: createHandle makes a DottedHandle, which fills its rectangle
 * grey and paints a vertical column of nine small dots, 4 pixels apart, at its centre.
 */
#include "DottedSplitter.h"

#include <QPainter>

namespace {

class DottedHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xc4, 0xc8, 0xcf));
        p.setPen(Qt::NoPen);
        const int cx = width() / 2;
        const int cy = height() / 2;
        // A white square, one pixel down and right, sits under each dark dot.
        for (int i = -4; i <= 4; ++i) {
            p.setBrush(Qt::white);
            p.drawRect(cx - 1 + 1, cy + i * 4 + 1, 2, 2);
            p.setBrush(QColor(0x6b, 0x73, 0x80));
            p.drawRect(cx - 1, cy + i * 4, 2, 2);
        }
    }
};

} // namespace

QSplitterHandle* DottedSplitter::createHandle()
{
    return new DottedHandle(orientation(), this);
}
