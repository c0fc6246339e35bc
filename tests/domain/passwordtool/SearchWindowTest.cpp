/*
 * Drives the main search window against the test domain through the shared fixture. Each test
 * opens the windows with a chosen configuration, types into the search box and waits for the
 * search to end, then checks the listed rows, the status bar, the tips and the messages the
 * scripted presenter recorded. ShowCounter watches the busy window so a test can tell whether a
 * search showed it, and how often. Tests that change the global language flag or the default
 * locale set them back themselves. The stop and close tests hook the model's rowsInserted signal
 * to act in the middle of a walk.
 */
#include "ToolOnTheDomain.h"

#include "passwordtool/RowOrder.h"
#include "passwordtool/TipText.h"

#include "shared/Utils.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QTest>

using PasswordTool::UserRow;

namespace {

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    // Installing itself as event filter makes every event of the window pass through eventFilter
    // first. Qt drops the filter when the counter is destroyed, so a counter that lives in one
    // test body watches only that test.
    explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
    // Only Show events are counted: hiding the window and showing it again counts twice, so 1
    // means the busy window appeared exactly once.
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        // Returning false lets every event go on, so the watched window still shows and paints as
        // usual.
        return false;
    }
};

} // namespace

using SearchWindow = ToolOnTheDomain;

TEST_F(SearchWindow, StarListsEveryUserBelowTheDomainWithItsContainer)
{
    Open();
    // With no configuration file, the search base is the domain's own DN that discovery found.
    EXPECT_EQ(Fiche().EBaseLDAP->text(), Variables::DomainDn);
    // Installed after Open, so only the showings this search causes are counted.
    ShowCounter busyShown(&Busy());

    // Enter in the search box searches; the initial text is "*".
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Fiche()));
    // Return in the search box starts the search just as the button does; WaitForSearch then
    // blocks on searchFinished only while a search is running.
    QTest::keyClick(Fiche().ERecherche, Qt::Key_Return);
    WaitForSearch();

    std::optional<QStringList> expected = QStringList();
    // The reference list is read straight from the controller with the people filter, so the row
    // count is checked against the directory itself and not against a fixed number.
    ASSERT_EQ(Utils::LdapSearchDns(Utils::ToLdapText(Variables::PdcName), Utils::ToLdapText(Variables::DomainDn),
                                   "(&(objectClass=user)(objectCategory=person)(|(sAMAccountName=*)(givenName=*)(sn=*)))",
                                   expected),
              0u);
    // More than 2,000 because the 2,000 bulk users sit below the domain together with the other
    // test accounts.
    EXPECT_GT(Rows().rowCount(), 2000);
    EXPECT_EQ(Rows().rowCount(), expected->size());
    // The status bar counts the rows, thousands apart.
    EXPECT_EQ(Fiche().StatusCount->text(), PasswordTool::RowCountText(Rows().rowCount(), false));
    // Any count above 1,999 is written with a thousands separator, as in "2,000 user(s)", so the
    // text holds "2,".
    EXPECT_TRUE(Fiche().StatusCount->text().contains(QStringLiteral("2,")));
    EXPECT_TRUE(presenter.messages.empty());
    // A search as long as this one shows the busy window once, and hides it again when it ends.
    EXPECT_EQ(busyShown.shown, 1);
    EXPECT_FALSE(Busy().isVisible());
    EXPECT_FALSE(Fiche().SearchRunning());

    ASSERT_TRUE(RowOf(QStringLiteral("bulk2000")).has_value());
    // The Container column holds the name of the entry's parent container: a user under OU=Bulk
    // shows "Bulk".
    EXPECT_EQ(RowOf(QStringLiteral("bulk2000"))->text(UserRow::Container), QStringLiteral("Bulk"));
    ASSERT_TRUE(RowOf(QStringLiteral("Administrator")).has_value());
    EXPECT_EQ(RowOf(QStringLiteral("Administrator"))->text(UserRow::Container), QStringLiteral("Users"));
    // CN=Martin\, Anne: the escaped comma belongs to the name.
    ASSERT_TRUE(RowOf(QStringLiteral("amartin")).has_value());
    // Had the escaped comma been taken as a separator, the container would come out as part of the
    // name; "Staff" shows the comma was kept inside the CN.
    EXPECT_EQ(RowOf(QStringLiteral("amartin"))->text(UserRow::Container), QStringLiteral("Staff"));
    // People only: computer accounts, of class user too, are not listed.
    EXPECT_FALSE(RowOf(QStringLiteral("PC001$")).has_value());
    // Names ending in '$' are computer accounts; the filter's objectCategory=person clause keeps
    // them out although their class is user.
    EXPECT_FALSE(RowOf(QStringLiteral("SRV01$")).has_value());
}

TEST_F(SearchWindow, RowsCarryTheUsersFactsAndTheirTip)
{
    Open(kStaffBase);
    // Blanks and a tab around the typed text must not stop the match: exactly one row comes back.
    Search(QStringLiteral("  amartin \t"));
    ASSERT_EQ(Rows().rowCount(), 1);
    const std::optional<UserRow> first = Rows().Row(0);
    ASSERT_TRUE(first.has_value());
    const UserRow& row = *first;
    // The RDN keeps its backslash escape, as the directory stores the DN, while the tip's Full
    // name shows the plain comma.
    const QString dn = StaffDn(QStringLiteral("CN=Martin\\, Anne"));
    // The tip lists the fields in a fixed order, one per line, with the DN under FQDN and the
    // account state last.
    EXPECT_EQ(Fiche().LVUtilisateursInfoTip(&row),
              QStringLiteral("Full name : Martin, Anne\nId : amartin\nTitle : Directrice\n"
                             "First name : Anne\nLast name : Martin\n"
                             "Email : amartin@corp.example.test\nFQDN : ")
                  + dn + QStringLiteral("\nState : active"));
    EXPECT_EQ(row.text(UserRow::Container), QStringLiteral("Staff"));

    // The language flag is read each time a tip is built, so the same row now gives French labels.
    // It is set back so the rest of the test runs in English.
    Variables::FrenchMode = true;
    EXPECT_TRUE(Fiche().LVUtilisateursInfoTip(&row).startsWith(
        QStringLiteral("Nom complet : Martin, Anne\nId : amartin\nTitre : Directrice\nPr\u00e9nom : Anne")));
    Variables::FrenchMode = false;

    // A user without a title, and one whose description holds ';' (not read).
    Search(QStringLiteral("nnotitle"));
    ASSERT_EQ(Rows().rowCount(), 1);
    // An absent attribute gives an empty column, not a failed row.
    EXPECT_EQ(Rows().Row(0)->text(UserRow::Title), QString());
    EXPECT_EQ(Rows().Row(0)->text(UserRow::LastName), QStringLiteral("Notitle"));
    // The description is not among the columns, so a ';' inside it cannot shift the other fields:
    // title and mail still come out right.
    Search(QStringLiteral("Jean"));
    ASSERT_EQ(Rows().rowCount(), 1);
    EXPECT_EQ(Rows().Row(0)->text(UserRow::Title), QStringLiteral("Technicien"));
    EXPECT_EQ(Rows().Row(0)->text(UserRow::Mail), QStringLiteral("jdupont@corp.example.test"));

    // Accented text goes to the directory and back unchanged: first and last names match.
    Search(QStringLiteral("\u00c9mile"));
    // Two rows: one user has the typed text as first name, the other as last name.
    ASSERT_EQ(Rows().rowCount(), 2);
    EXPECT_TRUE(RowOf(QStringLiteral("ezoe")).has_value());
    EXPECT_TRUE(RowOf(QStringLiteral("jemile")).has_value());
    EXPECT_EQ(RowOf(QStringLiteral("ezoe"))->text(UserRow::LastName), QStringLiteral("Zo\u00e9"));
}

TEST_F(SearchWindow, ParenthesesAreSearchedForNotParsed)
{
    // The %s placeholders are replaced by the typed text, and the parentheses the user types must
    // be matched as literal characters.
    Open(kStaffBase + "LDAPFilter=(&(objectClass=user)(|(sAMAccountName=%s)(displayName=%s)))\n");
    Search(QStringLiteral("Doe (ext)"));
    ASSERT_EQ(Rows().rowCount(), 1);
    EXPECT_EQ(Rows().Row(0)->caption, QStringLiteral("pdoe"));
    EXPECT_TRUE(presenter.messages.empty());

    // Text that would have closed the filter early now matches nothing.
    Search(QStringLiteral("x)(sAMAccountName=*"));
    EXPECT_EQ(Rows().rowCount(), 0);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("No element found !"));

    // The star still works as a wildcard after a literal parenthesis, so it is not escaped along
    // with the parentheses.
    Search(QStringLiteral("Doe (e*"));
    ASSERT_EQ(Rows().rowCount(), 1);
}

TEST_F(SearchWindow, NoMatchShowsTheNotFoundMessageInEitherLanguage)
{
    Open(kStaffBase);
    ShowCounter busyShown(&Busy());
    Search(QStringLiteral("nobody-by-this-name"));
    EXPECT_EQ(Rows().rowCount(), 0);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].icon, ModalPresenter::Icon::Error);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("No element found !"));
    // A search that found nothing never showed the busy window.
    EXPECT_EQ(busyShown.shown, 0);

    Variables::FrenchMode = true;
    Search(QStringLiteral("nobody-by-this-name"));
    // The presenter keeps every message, so the French text is the second one.
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages[1].text, QStringLiteral("Aucun \u00e9l\u00e9ment trouv\u00e9 !"));
}

TEST_F(SearchWindow, BaseThatDoesNotExistIsToldApartFromNothingFound)
{
    // %LDAP_DOMAIN% in the configured path is replaced by the domain DN, as the expected message
    // shows.
    Open("LDAPPath=OU=Nowhere,%LDAP_DOMAIN%\n");
    ShowCounter busyShown(&Busy());
    Search(QStringLiteral("*"));
    EXPECT_EQ(Rows().rowCount(), 0);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].icon, ModalPresenter::Icon::Error);
    // A missing base gets its own message naming the base, not the not-found message of an empty
    // result.
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("The LDAP base does not exist : OU=Nowhere,") + Variables::DomainDn);
    Variables::FrenchMode = true;
    Search(QStringLiteral("*"));
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages[1].text,
              QStringLiteral("La base LDAP n'existe pas : OU=Nowhere,") + Variables::DomainDn);
    // Neither failed search showed the busy window.
    EXPECT_EQ(busyShown.shown, 0);
}

TEST_F(SearchWindow, NamesInAnyScriptAreFoundListedAndTipped)
{
    Open(kStaffBase);
    // Each case gives the typed text, the expected id and the tip up to the domain DN; a null tip
    // skips the tip check.
    const struct {
        const char* typed;
        const char* id;
        const char* tip;
    } cases[] = {
        {"Łukasz", "lnowak",
         "Full name : Łukasz Nowak\nId : lnowak\nTitle : Księgowy\nFirst name : Łukasz\n"
         "Last name : Nowak\nEmail : lnowak@corp.example.test\nFQDN : CN=Łukasz Nowak,OU=Staff,"},
        {"Петрова", "opetrova",
         "Full name : Ольга Петрова\nId : opetrova\nTitle : Инженер\nFirst name : Ольга\n"
         "Last name : Петрова\nEmail : opetrova@corp.example.test\nFQDN : CN=Ольга Петрова,OU=Staff,"},
        {"Ольг*", "opetrova", nullptr},
    };
    // Each case must find exactly one Staff user, whatever the script of the text typed.
    for (const auto& c : cases) {
        Search(QString::fromUtf8(c.typed));
        ASSERT_EQ(Rows().rowCount(), 1) << c.typed;
        const std::optional<UserRow> first = Rows().Row(0);
        ASSERT_TRUE(first.has_value()) << c.typed;
        const UserRow& row = *first;
        EXPECT_EQ(row.caption, QString::fromUtf8(c.id));
        EXPECT_EQ(row.text(UserRow::Container), QStringLiteral("Staff"));
        // Only the first two cases check the whole tip; the third shows that a wildcard after
        // Cyrillic text matches.
        if (c.tip) {
            EXPECT_EQ(Fiche().LVUtilisateursInfoTip(&row),
                      QString::fromUtf8(c.tip) + Variables::DomainDn + QStringLiteral("\nState : active"));
        }
        // The columns show what the tip shows.
        EXPECT_EQ(Rows().data(Rows().index(0, 1), Qt::DisplayRole).toString(), row.text(UserRow::LastName));
        // Column 1 holds the last name and column 2 the first name: the same values the tip shows.
        EXPECT_EQ(Rows().data(Rows().index(0, 2), Qt::DisplayRole).toString(), row.text(UserRow::FirstName));
    }
    EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(SearchWindow, FilterWithoutPlaceholderIgnoresTheText)
{
    // Without %s in the filter the typed text is never used: a search for another id still returns
    // only the account the filter names.
    Open("LDAPFilter=(sAMAccountName=jdupont)\n");
    Search(QStringLiteral("bulk0001"));
    ASSERT_EQ(Rows().rowCount(), 1);
    EXPECT_EQ(Rows().Row(0)->caption, QStringLiteral("jdupont"));
}

TEST_F(SearchWindow, SortByLastNameFollowsTheUsersLanguage)
{
    // The default locale is global; the current one is saved here and set back at the end so later
    // tests keep their own ordering.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Open(kStaffBase);
    Search(QStringLiteral("*"));
    ASSERT_GE(Rows().rowCount(), 11);
    // Clicking column 1 sorts by last name, comparing with the collation of the default locale,
    // here French.
    Fiche().LVUtilisateursColumnClick(1);
    QStringList lastNames;
    for (int i = 0; i < Rows().rowCount(); ++i)
        lastNames << Rows().Row(i)->text(UserRow::LastName);
    // anne and Anne sit together, and compare equal.
    const qsizetype lower = lastNames.indexOf(QStringLiteral("anne"));
    const qsizetype upper = lastNames.indexOf(QStringLiteral("Anne"));
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    EXPECT_EQ(std::abs(lower - upper), 1);
    // Émile sorts among the E, between Doe and Lockout; the Cyrillic name comes last.
    EXPECT_EQ(lastNames.indexOf(QString::fromUtf8("Петрова")), lastNames.size() - 1);
    EXPECT_EQ(lastNames.indexOf(QStringLiteral("Zo\u00e9")), lastNames.size() - 2);
    EXPECT_GT(lastNames.indexOf(QStringLiteral("\u00c9mile")), lastNames.indexOf(QStringLiteral("Doe")));
    EXPECT_LT(lastNames.indexOf(QStringLiteral("\u00c9mile")), lastNames.indexOf(QStringLiteral("Lockout")));
    // Each neighbouring pair compares at most 0 under the window's own comparator, so the list
    // follows the comparator in either direction.
    for (int i = 1; i < Rows().rowCount(); ++i)
        EXPECT_LE(Fiche().LVUtilisateursCompare(*Rows().Row(i - 1), *Rows().Row(i)), 0) << i;
    // A second click turns the order over.
    Fiche().LVUtilisateursColumnClick(1);
    EXPECT_EQ(Rows().Row(0)->text(UserRow::LastName), QString::fromUtf8("Петрова"));
    for (int i = 1; i < Rows().rowCount(); ++i)
        EXPECT_LE(Fiche().LVUtilisateursCompare(*Rows().Row(i - 1), *Rows().Row(i)), 0) << i;
    QLocale::setDefault(previous);
}

TEST_F(SearchWindow, StopKeepsTheRowsReadSoFarAndANewSearchReadsAll)
{
    Open(kBulkBase);
    // When the first rows are listed, a second search and the password dialog
    // are tried on top of the walk (both refused), then Stop is clicked.
    bool firstRowSeen = false;
    // -1 means Stop was never clicked.
    int readWhenStopped = -1;
    // The handler acts only on the first batch of rows: it tries a password reset and a new search
    // while the walk runs, both to be refused, then queues a Stop click.
    QObject::connect(&Rows(), &QAbstractItemModel::rowsInserted, [&] {
        if (firstRowSeen)
            return;
        firstRowSeen = true;
        Fiche().LVUtilisateurs->setCurrentIndex(Rows().index(0, 0));
        Fiche().LVUtilisateursDblClick();
        Fiche().ERecherche->setText(QStringLiteral("bulk0001"));
        Fiche().btnRechercherClick();
        // Queued, so the click comes from the event loop after this insert has returned, as a
        // user's click would.
        QMetaObject::invokeMethod(Busy().BtnArret, "click", Qt::QueuedConnection);
    });
    // Records how many rows had been appended at the moment Stop was clicked.
    QObject::connect(Busy().BtnArret, &QPushButton::clicked, [&] { readWhenStopped = Rows().AppendedRows(); });
    Search(QStringLiteral("*"));

    ASSERT_TRUE(firstRowSeen);
    // No password dialog was shown: the double-click was refused while the search ran.
    EXPECT_EQ(presenter.dialogShowings, 0);
    // The rows read so far stay; the walk read nothing more than what was
    // already on its way when Stop came.
    EXPECT_GE(readWhenStopped, 1);
    EXPECT_GE(Rows().rowCount(), readWhenStopped);
    // Fewer than the 2,000 bulk users: the walk did end early.
    EXPECT_LT(Rows().rowCount(), 2000);
    // The stop request stays set after the search ends; only the next showing of the busy window
    // clears it.
    EXPECT_TRUE(Variables::StopRequested);
    EXPECT_FALSE(Busy().isVisible());
    EXPECT_FALSE(Fiche().SearchRunning());
    EXPECT_TRUE(presenter.messages.empty());

    // Showing the busy window again clears the request.
    QObject::disconnect(&Rows(), &QAbstractItemModel::rowsInserted, nullptr, nullptr);
    Search(QStringLiteral("*"));
    EXPECT_EQ(Rows().rowCount(), 2000);
    EXPECT_FALSE(Variables::StopRequested);
}

TEST_F(SearchWindow, ClosingTheWindowEndsTheWalk)
{
    Open(kBulkBase);
    QObject::connect(&Rows(), &QAbstractItemModel::rowsInserted, [&] {
        // Queued, so the window closes from the event loop after the first insert; the search must
        // then end without an error message.
        QMetaObject::invokeMethod(&Fiche(), "close", Qt::QueuedConnection);
    });
    Search(QStringLiteral("*"));
    EXPECT_GE(Rows().rowCount(), 1);
    EXPECT_LT(Rows().rowCount(), 2000);
    EXPECT_FALSE(Busy().isVisible());
    EXPECT_FALSE(Fiche().SearchRunning());
    EXPECT_TRUE(presenter.messages.empty());
}
