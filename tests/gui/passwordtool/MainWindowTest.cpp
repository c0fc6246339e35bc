/*
 * Tests the main window that ProgramWindows builds from a temporary program folder and a
 * ScriptedPresenter: captions in both languages, reading VeskPasswords.cfg into Variables, layout
 * and colours, sorting by header clicks, the size kept between two windows, and the tooltip and
 * double-click on a row. Every test starts with ResetGlobals because the window reads and writes
 * the shared Variables, and all tests run in one process. ProgramFolder supplies the folder, Row
 * builds the entries that are appended to the Utilisateurs model and made visible by Publish, and
 * Column reads one column back in its displayed order.
 */
#include "ProgramWindows.h"
#include "ScriptedPresenter.h"
#include "UserListModel.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using PasswordTool::UserRow;

namespace {

// Puts every global the tests depend on back to a known start. Without it, a value left by an
// earlier test would change what a later one sees; for example, the double-click test ends with
// MustChangePassword false.
void ResetGlobals(bool french)
{
    Variables::FrenchMode = french;
    Variables::MustChangePassword = true;
    Variables::HideMustChange = false;
    Variables::SortColumn = 0;
    Variables::StopRequested = false;
}

// A program folder holding a VeskPasswords.cfg with these lines.
class ProgramFolder {
public:
    // A null array writes no file, so the folder holds no configuration at all. QByteArray{} is
    // null, which means tests passing it get an empty folder rather than an empty
    // VeskPasswords.cfg.
    explicit ProgramFolder(const QByteArray& config)
    {
        if (config.isNull())
            return;
        // The QFile closes when the constructor returns, so its contents are on disk before any
        // ProgramWindows reads them.
        QFile file(folder_.filePath(QStringLiteral("VeskPasswords.cfg")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(config);
    }
    QString path() const { return folder_.path(); }

private:
    // QTemporaryDir deletes the folder with this object. Each test declares the ProgramFolder
    // before its windows, so the folder outlives every window that uses path().
    QTemporaryDir folder_;
};

// The identifier becomes the caption, and the other fields go into further. Input is UTF-8, so
// "\xc3\x89mile" gives Émile. For ("ezoe", ..., "Staff") the distinguished name is
// "CN=ezoe,OU=Staff,DC=x".
UserRow Row(const char* id, const char* last, const char* first, const char* container)
{
    UserRow row;
    row.caption = QString::fromUtf8(id);
    row.further[UserRow::LastName] = QString::fromUtf8(last);
    row.further[UserRow::FirstName] = QString::fromUtf8(first);
    row.further[UserRow::Container] = QString::fromUtf8(container);
    row.further[UserRow::DistinguishedName] = QStringLiteral("CN=%1,OU=%2,DC=x").arg(
        QString::fromUtf8(id), QString::fromUtf8(container));
    return row;
}

// Reads the model row by row through index(), so after a sort it returns the sorted order that the
// sort test compares.
QStringList Column(const TFichePrincipale& fiche, int column)
{
    QStringList texts;
    for (int i = 0; i < fiche.Utilisateurs->rowCount(); ++i)
        texts << fiche.Utilisateurs->index(i, column).data().toString();
    return texts;
}

} // namespace

TEST(MainWindow, FrenchAsBuiltAndEnglishCaptions)
{
    // French is built first; the English window is built after a second reset, with the same
    // presenter and folder.
    ResetGlobals(true);
    ScriptedPresenter presenter;
    ProgramFolder folder(QByteArray{});
    ProgramWindows french(presenter, folder.path());
    TFichePrincipale& fr = french.FichePrincipale;
    EXPECT_EQ(fr.GroupBox1->title(), QStringLiteral(" Recherche des utilisateurs "));
    EXPECT_EQ(fr.Label1->text(), QStringLiteral("Base LDAP (lecture seule)"));
    EXPECT_EQ(fr.Label2->text(), QStringLiteral("Pr\u00e9nom ou Nom ou Identifiant"));
    EXPECT_EQ(Column(fr, 0), QStringList());
    EXPECT_EQ(fr.Utilisateurs->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Conteneur"));
    EXPECT_TRUE(fr.windowTitle().startsWith(QStringLiteral("Vesk Passwords | V1.0 | ")));
    EXPECT_EQ(fr.ERecherche->text(), QStringLiteral("*"));
    EXPECT_TRUE(fr.EBaseLDAP->isReadOnly());

    ResetGlobals(false);
    ProgramWindows english(presenter, folder.path());
    TFichePrincipale& en = english.FichePrincipale;
    EXPECT_EQ(en.GroupBox1->title(), QStringLiteral("Finding users"));
    EXPECT_EQ(en.Label1->text(), QStringLiteral("LDAP Base (read only)"));
    EXPECT_EQ(en.Label2->text(), QStringLiteral("First name or last name or identifier"));
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << en.Utilisateurs->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Identifier"), QStringLiteral("Last name"),
                                    QStringLiteral("First name"), QStringLiteral("Container")}));
    // Equal titles show that the title does not depend on the language.
    EXPECT_EQ(en.windowTitle(), fr.windowTitle());
    // With no configuration file, building either window sends the presenter no message.
    EXPECT_TRUE(presenter.messages.empty()); // start-up stays silent
}

TEST(MainWindow, ConfigurationFileBesideTheProgramSetsTheBaseAndTheDialog)
{
    ResetGlobals(false);
    ScriptedPresenter presenter;
    // Uses CRLF line ends. The check on EBaseLDAP below expects %ldap_domain% to be replaced by
    // Variables::DomainDn, "0" to clear MustChangePassword and "True" to set HideMustChange.
    ProgramFolder folder("LDAPPath=OU=Staff,%ldap_domain%\r\n"
                         "LDAPFilter=(sn=%s)\r\n"
                         "UserMustChangePassword=0\r\n"
                         "HideChangePassword=True\r\n");
    ProgramWindows windows(presenter, folder.path());
    // The config path joins the folder and file name with a slash, and ProgramFolder keeps a
    // trailing slash.
    EXPECT_EQ(Variables::ConfigFilePath, folder.path() + QStringLiteral("/VeskPasswords.cfg"));
    EXPECT_EQ(Variables::ProgramFolder, folder.path() + QStringLiteral("/"));
    EXPECT_EQ(windows.FichePrincipale.EBaseLDAP->text(), QStringLiteral("OU=Staff,") + Variables::DomainDn);
    EXPECT_EQ(Variables::LdapPath, windows.FichePrincipale.EBaseLDAP->text());
    EXPECT_EQ(Variables::LdapFilter, QStringLiteral("(sn=%s)"));
    EXPECT_FALSE(Variables::MustChangePassword);
    EXPECT_TRUE(Variables::HideMustChange);
}

TEST(MainWindow, LayoutColoursStatusBarAndFocus)
{
    ResetGlobals(false);
    ScriptedPresenter presenter;
    ProgramFolder folder(QByteArray{});
    ProgramWindows windows(presenter, folder.path());
    TFichePrincipale& fiche = windows.FichePrincipale;
    fiche.show();
    // Waits for an active window, not just an exposed one, because the focus check at the end
    // needs it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fiche));

    // The layout as built at 504 x 244.
    fiche.resize(504, 244);
    // Lets the resize reach the layout before any geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(fiche.palette().color(QPalette::Window), QColor(30, 139, 225));
    EXPECT_EQ(fiche.GroupBox1->height(), 105);
    EXPECT_EQ(fiche.StatusBar->height(), 19);
    EXPECT_EQ(fiche.EBaseLDAP->geometry(), QRect(8, 32, 489, 21));
    EXPECT_EQ(fiche.ERecherche->geometry(), QRect(8, 72, 465, 21));
    EXPECT_EQ(fiche.btnRechercher->geometry(), QRect(471, 72, 26, 20));
    EXPECT_EQ(fiche.LVUtilisateurs->columnWidth(0), 100);
    EXPECT_EQ(fiche.LVUtilisateurs->columnWidth(1), 120);
    EXPECT_EQ(fiche.LVUtilisateurs->columnWidth(2), 120);

    // The edits stretch and the button holds the right edge.
    fiche.resize(704, 300);
    QCoreApplication::processEvents();
    // Widening by 200 pixels (504 to 704) adds exactly 200 to the LDAP edit width (489 to 689) and
    // to the button's x (471 to 671).
    EXPECT_EQ(fiche.EBaseLDAP->width(), 689);
    EXPECT_EQ(fiche.btnRechercher->x(), 671);

    EXPECT_EQ(fiche.StatusUser->text(), Variables::CurrentUser);
    EXPECT_EQ(fiche.StatusComputer->text(), Variables::LocalComputer);
    EXPECT_EQ(fiche.StatusController->text(), Variables::PdcName);
    EXPECT_EQ(fiche.StatusBar->toolTip(), QStringLiteral("%1 : %2 : %3")
                                              .arg(Variables::CurrentUser, Variables::LocalComputer,
                                                   Variables::PdcName));

    // Typing replaces the initial "*".
    EXPECT_EQ(QApplication::focusWidget(), fiche.ERecherche);
    EXPECT_EQ(fiche.ERecherche->selectedText(), QStringLiteral("*"));
}

TEST(MainWindow, ColumnClicksSortByTheUsersLanguageAndASecondClickTurnsTheOrderOver)
{
    ResetGlobals(false);
    // setDefault changes the locale for the whole process, so the previous one is saved here and
    // set back at the end.
    const QLocale previous;
    // With a French locale, "Émile" sorts among the E names. Plain code-point order would put it
    // after "Zoé".
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    ScriptedPresenter presenter;
    ProgramFolder folder(QByteArray{});
    ProgramWindows windows(presenter, folder.path());
    TFichePrincipale& fiche = windows.FichePrincipale;
    auto* list = fiche.Utilisateurs;
    list->Append(Row("ezoe", "Zo\xc3\xa9", "\xc3\x89mile", "Staff"));
    list->Append(Row("anne1", "anne", "x", "Zeta"));
    list->Append(Row("bob", "Bob", "y", "Alpha"));
    list->Append(Row("anne2", "Anne", "z", "Mid"));
    list->Append(Row("emile", "\xc3\x89mile", "w", "Beta"));
    list->Publish();

    fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
    QHeaderView* header = fiche.LVUtilisateurs->header();
    // Clicks 10 pixels into the section at half the header's height, so the click goes through the
    // real header and not the slot.
    auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // A click on the header of column 1 sorts by last name: Émile among the
    // E, anne and Anne equal and in their order.
    EXPECT_FALSE(header->isSortIndicatorShown());
    clickHeader(1);
    EXPECT_EQ(Variables::SortColumn, 1);
    // "anne" and "Anne" compare equal and keep their insertion order, anne1 then anne2.
    EXPECT_EQ(Column(fiche, 0), (QStringList{"anne1", "anne2", "bob", "emile", "ezoe"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click turns it over, a third back.
    clickHeader(1);
    // Descending keeps anne1 before anne2, so the result is not just the ascending list reversed.
    EXPECT_EQ(Column(fiche, 0), (QStringList{"ezoe", "emile", "bob", "anne1", "anne2"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(1);
    EXPECT_EQ(Column(fiche, 0).first(), QStringLiteral("anne1"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Another column starts ascending.
    fiche.LVUtilisateursColumnClick(3);
    EXPECT_EQ(Column(fiche, 3), (QStringList{"Alpha", "Beta", "Mid", "Staff", "Zeta"}));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // The selection follows its row through a sort.
    fiche.LVUtilisateurs->setCurrentIndex(list->index(0, 0)); // Alpha: bob
    fiche.LVUtilisateursColumnClick(0);
    fiche.LVUtilisateursColumnClick(0);
    ASSERT_TRUE(fiche.SelectedRow().has_value());
    EXPECT_EQ(fiche.SelectedRow()->caption, QStringLiteral("bob"));
    EXPECT_EQ(Column(fiche, 0).first(), QStringLiteral("ezoe"));

    // New rows are not sorted until a header is clicked again.
    list->Append(Row("aaa", "A", "A", "A"));
    list->Publish();
    EXPECT_EQ(Column(fiche, 0).last(), QStringLiteral("aaa"));
    EXPECT_EQ(Variables::SortColumn, 0);
    QLocale::setDefault(previous);
}

TEST(MainWindow, OpensShowingAboutTwentyRowsAndKeepsItsSizeAndPlace)
{
    ResetGlobals(false);
    ScriptedPresenter presenter;
    ProgramFolder folder(QByteArray{});
    const QRect chosen(40, 50, 700, 520);
    {
        ProgramWindows windows(presenter, folder.path());
        TFichePrincipale& fiche = windows.FichePrincipale;
        // Forty rows fill more than the view, so the view's height, not the row count, decides how
        // many rows show.
        for (int i = 0; i < 40; ++i)
            fiche.Utilisateurs->Append(Row("u", "Last", "First", "Staff"));
        fiche.Utilisateurs->Publish();
        fiche.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
        const int rowHeight = fiche.LVUtilisateurs->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        // Integer division of the viewport height by one row's height counts the whole rows
        // visible. It must lie between 19 and 24.
        EXPECT_GE(fiche.LVUtilisateurs->viewport()->height() / rowHeight, 19);
        EXPECT_LE(fiche.LVUtilisateurs->viewport()->height() / rowHeight, 24);
        // Resizable, and kept when it closes.
        EXPECT_EQ(fiche.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        fiche.setGeometry(chosen);
        QCoreApplication::processEvents();
        // The window is closed, then destroyed at the end of the block. The second ProgramWindows
        // over the same folder must open at the chosen geometry.
        fiche.close();
    }
    ProgramWindows again(presenter, folder.path());
    again.FichePrincipale.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again.FichePrincipale));
    EXPECT_EQ(again.FichePrincipale.geometry(), chosen);
}

TEST(MainWindow, TipAndDoubleClickFollowThePointerAndTheSelection)
{
    ResetGlobals(false);
    ScriptedPresenter presenter;
    ProgramFolder folder(QByteArray{});
    ProgramWindows windows(presenter, folder.path());
    TFichePrincipale& fiche = windows.FichePrincipale;
    fiche.Utilisateurs->Append(Row("jdupont", "Dupont", "Jean", "Staff"));
    fiche.Utilisateurs->Publish();
    fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));

    QWidget* viewport = fiche.LVUtilisateurs->viewport();
    const QPoint onRow = fiche.LVUtilisateurs->visualRect(fiche.Utilisateurs->index(0, 0)).center();
    // Sends the tooltip event straight to the viewport at the row's centre, so no hover delay is
    // needed. The expected text has an empty full name even though the row has first and last
    // names.
    QHelpEvent tip(QEvent::ToolTip, onRow, viewport->mapToGlobal(onRow));
    QCoreApplication::sendEvent(viewport, &tip);
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Full name : \nId : jdupont\n")));
    EXPECT_EQ(fiche.LVUtilisateursInfoTip(nullptr), QString());

    // No row selected: nothing opens.
    fiche.LVUtilisateurs->clearSelection();
    // With nothing selected, a double-click shows no dialog.
    fiche.LVUtilisateursDblClick();
    EXPECT_EQ(presenter.dialogShowings, 0);

    // A double-click on the row (its first press selects it) opens the dialog;
    // Cancel ends quietly.
    presenter.AnswerDialog({TickAndPressCancel(false)});
    // The press and release select the row before the double-click, as a real first click would.
    QTest::mousePress(viewport, Qt::LeftButton, {}, onRow);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, onRow);
    EXPECT_EQ(presenter.dialogShowings, 1);
    EXPECT_TRUE(presenter.messages.empty());
    // The untick survives the Cancel into MustChangePassword, which ResetGlobals had set true.
    EXPECT_FALSE(Variables::MustChangePassword); // the next dialog opens with the last choice
}
