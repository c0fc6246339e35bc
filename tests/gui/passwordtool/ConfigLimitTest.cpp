// A VeskPasswords.cfg over the size the program reads: the settings past the limit are
// not read, and the status bar says so instead of leaving it silent.

#include "ProgramWindows.h"
#include "ScriptedPresenter.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

QString StatusTexts(const TFichePrincipale& window)
{
    QStringList texts;
    for (const QLabel* label : window.StatusBar->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'|');
}

} // namespace

TEST(ConfigLimit, AFileOverTheLimitIsSaidInTheStatusBar)
{
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "over the limit" : "under the limit");
        Variables::FrenchMode = false;
        Variables::HideMustChange = false;
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("VeskPasswords.cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("LDAPFilter=(sn=%s)\n");
        const QByteArray remark = "# " + QByteArray(98, 'x') + '\n';
        const int remarks = over ? 1024 * 1024 / remark.size() + 1 : 10;
        for (int i = 0; i < remarks; ++i)
            file.write(remark);
        file.write("HideChangePassword=True\n");
        file.close();

        ScriptedPresenter presenter;
        ProgramWindows windows(presenter, folder.path());
        EXPECT_EQ(Variables::LdapFilter, QStringLiteral("(sn=%s)"));
        EXPECT_EQ(Variables::HideMustChange, !over); // the last line lies past the limit
        EXPECT_EQ(StatusTexts(windows.FichePrincipale).contains(QStringLiteral("larger than 1 MiB")), over)
            << qPrintable(StatusTexts(windows.FichePrincipale));
    }
}
