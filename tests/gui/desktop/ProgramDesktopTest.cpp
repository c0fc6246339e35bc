// What the desktop sees of the programs: Qt's own texts (the save dialog and its replace
// question, the edit fields' context menu, Qt's part of --help) in French when the
// program speaks French, a window icon on every window, and desktop entries that name
// the windows' class and icon.

#include "sharedui/ProgramIdentity.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

QStringList MenuTexts(QLineEdit& edit)
{
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}

QStringList SaveDialogTexts()
{
    QFileDialog dialog(nullptr, QStringLiteral("Saving log in RTF format"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QDialogButtonBox*>().value(0)->buttons())
        texts << button->text();
    return texts;
}

QString HelpOptionText()
{
    QCommandLineParser parser;
    parser.addHelpOption();
    return parser.helpText();
}

// key=value lines of a desktop entry's main group.
QMap<QString, QString> DesktopEntry(const QString& name)
{
    QFile file(QStringLiteral(PACKAGING_DIR "/") + name + QStringLiteral(".desktop"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> entry;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            entry.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return entry;
}

} // namespace

class ProgramDesktopTest : public QObject {
    Q_OBJECT

private slots:
    // English first: French, once installed, stays for the rest of the process.
    void englishLeavesQtInEnglish()
    {
        QVERIFY(ProgramIdentity::InstallQtTranslations(*qApp, false));
        QLineEdit edit;
        QVERIFY2(MenuTexts(edit).contains(QStringLiteral("&Undo")), qPrintable(MenuTexts(edit).join('|')));
    }

    void frenchQtDialogsMenusAndHelp()
    {
        QVERIFY2(ProgramIdentity::InstallQtTranslations(*qApp, true), "qt6-translations-l10n is not installed");

        const QStringList dialog = SaveDialogTexts();
        QVERIFY2(dialog.contains(QStringLiteral("Nom de fichier :")) || dialog.contains(QStringLiteral("&Nom de fichier :")),
                 qPrintable(dialog.join('|')));
        QVERIFY2(dialog.contains(QStringLiteral("&Enregistrer")) || dialog.contains(QStringLiteral("Enregistrer")),
                 qPrintable(dialog.join('|')));

        // The question before replacing a file.
        QMessageBox question(QMessageBox::Warning, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Oui"));
        QCOMPARE(question.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Non"));

        QLineEdit edit;
        const QStringList menu = MenuTexts(edit);
        QVERIFY2(menu.contains(QStringLiteral("&Annuler")) && !menu.contains(QStringLiteral("&Undo")),
                 qPrintable(menu.join('|')));

        // Qt's French catalogue has the help's frame, not every option's text.
        QVERIFY2(HelpOptionText().startsWith(QStringLiteral("Utilisation :")), qPrintable(HelpOptionText()));
    }

    void windowsCarryTheProgramIcon()
    {
        // No theme icon here (not installed): the built-in picture.
        QPixmap art(32, 32);
        art.fill(Qt::darkBlue);
        ProgramIdentity::SetDesktopIdentity(QStringLiteral("vesk-journal"), QIcon(art));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("vesk-journal"));
        QWidget window;
        window.show();
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(!window.windowIcon().pixmap(32).isNull());
    }

    // Qt names a window's class (WM_CLASS) after the application name and its desktop entry
    // after the desktop file name: the installed entries must carry both.
    void desktopEntriesNameTheWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("applicationName");
        QTest::newRow("console") << QStringLiteral("vesk-journal") << QStringLiteral("VeskJournal");
        QTest::newRow("password tool") << QStringLiteral("vesk-password") << QStringLiteral("VeskPassword");
    }
    void desktopEntriesNameTheWindows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, applicationName);
        const QMap<QString, QString> desktop = DesktopEntry(entry);
        QCOMPARE(desktop.value(QStringLiteral("StartupWMClass")), applicationName);
        QCOMPARE(desktop.value(QStringLiteral("Icon")), entry);
        QCOMPARE(desktop.value(QStringLiteral("Exec")), applicationName);
    }
};

QTEST_MAIN(ProgramDesktopTest)
#include "ProgramDesktopTest.moc"
