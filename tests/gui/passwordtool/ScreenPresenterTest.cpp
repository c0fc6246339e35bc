// The program's own presenter, on the offscreen screen: what its message boxes show.

#include "ModalPresenter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

TEST(ScreenPresenter, MessageTextIsShownAsWrittenNotAsMarkup)
{
    // A DN or a name with markup in it must not change the box.
    const QString text = QStringLiteral("CN=<b>Doe</b> <a href=\"file:///x\">x</a>,OU=Staff");
    for (const auto icon : { ModalPresenter::Icon::Error, ModalPresenter::Icon::Information }) {
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = box->text();
            format = box->textFormat();
            box->accept();
        });
        WindowModalPresenter().ShowMessage(nullptr, icon, text);
        EXPECT_EQ(seen, text);
        EXPECT_EQ(format, Qt::PlainText);
    }
}
