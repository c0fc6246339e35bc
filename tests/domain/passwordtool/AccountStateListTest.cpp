// The list shows each account's state; a row opens the password dialog from
// the keyboard and from its context menu; the dialog names the account,
// warns for the powerful ones and repairs a locked or disabled one in the
// same modify as the password.

#include "DirectoryProbe.h"
#include "ToolOnTheDomain.h"

#include "passwordtool/RowOrder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

using PasswordTool::StateMark;
using PasswordTool::UserRow;

namespace {

QImage IconImage(const QVariant& icon)
{
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

// Fixture with two helpers on top of ToolOnTheDomain: one selects a row by id and reads it back
// from the list's selection model, and one reads an attribute straight from the controller named
// by Variables::PdcName.
class AccountStateList : public ToolOnTheDomain {
protected:
    // The row of id, selected, and its index in the model.
    QModelIndex SelectRow(const QString& id)
    {
        Select(id);
        const QModelIndexList selected = Fiche().LVUtilisateurs->selectionModel()->selectedRows();
        // An invalid index means Select left nothing selected; callers that use the index assert
        // isValid first.
        return selected.isEmpty() ? QModelIndex() : selected.first();
    }

    QString Attribute(const QString& dn, const char* name)
    {
        // The value is read with ldapsearch rather than through the tool, so the check does not
        // rely on the code under test. It is an empty string when the attribute is missing or the
        // search fails.
        return DirectoryProbe::Value(Variables::PdcName, dn, QString::fromLatin1(name));
    }
};

TEST_F(AccountStateList, EachStateHasItsIconAndTipLine)
{
    // slocked is locked before the search, so the rows are read while the account is already
    // locked out.
    DirectoryProbe::LockOut(QStringLiteral("slocked"));
    Open(kStaffBase);
    Search(QStringLiteral("*"));
    // The state column stands first.
    EXPECT_EQ(Fiche().LVUtilisateurs->header()->visualIndex(PasswordTool::kStateColumn), 0);

    struct Case {
        const char* id;
        StateMark mark;
        const char* tipLine;
    };
    // Each case pairs an id with the mark its row state should map to and the last line of its
    // tooltip. The loop checks the mark, the icon in the state column and that tip line.
    const Case cases[] = {
        {"jdupont", StateMark::Active, "State : active"},
        {"sdisabled", StateMark::Disabled, "State : disabled"},
        {"slocked", StateMark::LockedOut, "State : locked out"},
        {"smustchange", StateMark::MustChange, "State : must change password"},
        {"snoexpire", StateMark::NeverExpires, "State : password never expires"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto row = RowOf(QString::fromLatin1(c.id));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(PasswordTool::MarkOf(row->state), c.mark);
        const QModelIndex index = SelectRow(QString::fromLatin1(c.id));
        const QVariant icon =
            Rows().index(index.row(), PasswordTool::kStateColumn).data(Qt::DecorationRole);
        ASSERT_TRUE(icon.canConvert<QIcon>());
        EXPECT_EQ(IconImage(icon), UserListModel::StateIcon(c.mark).pixmap(16, 16).toImage());
        // Matching on a leading newline requires the state text to be a whole last line of the
        // tip, not the tail of another line.
        EXPECT_TRUE(Fiche().LVUtilisateursInfoTip(&*row).endsWith(QLatin1Char('\n') + QString::fromLatin1(c.tipLine)));
    }
    // The icons differ from one another.
    EXPECT_NE(UserListModel::StateIcon(StateMark::Disabled).pixmap(16, 16).toImage(),
              UserListModel::StateIcon(StateMark::LockedOut).pixmap(16, 16).toImage());

    // A click on the state header puts the most pressing states first.
    Fiche().LVUtilisateursColumnClick(PasswordTool::kStateColumn);
    // Only the first row is checked: with sdisabled among the results, a disabled account at the
    // top shows that sorting by state took effect.
    EXPECT_EQ(PasswordTool::MarkOf(Rows().Row(0)->state), StateMark::Disabled);
}

TEST_F(AccountStateList, EnterAndF2OnARowOpenTheDialogThatNamesTheAccount)
{
    Open(kStaffBase);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Fiche()));
    // Enter in the search box searches, with the list holding a selected row too.
    Search(QStringLiteral("*"));
    // A row is selected before the second search, so Return in the search box is pressed while the
    // list holds a selection. dialogShowings stays 0, which shows that Return there runs the
    // search and does not open the dialog.
    SelectRow(QStringLiteral("jdupont"));
    // The busy window took the activation; a window manager would give it back.
    QApplication::setActiveWindow(&Fiche());
    Fiche().ERecherche->setFocus();
    Fiche().ERecherche->setText(QStringLiteral("j*"));
    QTest::keyClick(Fiche().ERecherche, Qt::Key_Return);
    WaitForSearch();
    EXPECT_EQ(presenter.dialogShowings, 0);
    const int rows = Rows().rowCount();
    // The j* pattern keeps jdupont and jemile and drops amartin, which proves that the second
    // search replaced the full list.
    ASSERT_GE(rows, 2); // jdupont, jemile
    EXPECT_FALSE(RowOf(QStringLiteral("amartin")).has_value());

    SelectRow(QStringLiteral("jdupont"));
    Fiche().LVUtilisateurs->setFocus();
    // Two cancels are queued, though Return opens the dialog only once. The second one answers the
    // F2 showing further down, which queues no answer of its own.
    presenter.AnswerDialog({PressCancel(), PressCancel()});
    ResetAndWait([this] { QTest::keyClick(Fiche().LVUtilisateurs, Qt::Key_Return); });
    ASSERT_EQ(presenter.dialogShowings, 1);
    // The account line joins the display name, the logon id in brackets and the container name.
    EXPECT_EQ(presenter.showings[0].accountLine,
              QStringLiteral("Account : Jean Dupont (jdupont)\nContainer : Staff"));
    EXPECT_FALSE(presenter.showings[0].warningShown);
    // No search ran again: the rows and the selection stay.
    EXPECT_EQ(Rows().rowCount(), rows);
    ASSERT_TRUE(Fiche().SelectedRow().has_value());
    EXPECT_EQ(Fiche().SelectedRow()->caption, QStringLiteral("jdupont"));

    ResetAndWait([this] { QTest::keyClick(Fiche().LVUtilisateurs, Qt::Key_F2); });
    EXPECT_EQ(presenter.dialogShowings, 2);

    // FrenchMode is set after Open, yet the same account line comes out in French. So the labels
    // follow the flag each time the dialog is shown.
    Variables::FrenchMode = true;
    presenter.AnswerDialog({PressCancel()});
    DoubleClick();
    EXPECT_EQ(presenter.showings.back().accountLine,
              QStringLiteral("Compte : Jean Dupont (jdupont)\nConteneur : Staff"));
}

TEST_F(AccountStateList, ContextMenuResetsAndCopiesTheLogonName)
{
    Open(kStaffBase);
    Search(QStringLiteral("*"));
    const QModelIndex index = SelectRow(QStringLiteral("amartin"));
    ASSERT_TRUE(index.isValid());
    // The selection is cleared before the popup opens, to show that the context menu itself
    // selects the row under the point it is given.
    Fiche().LVUtilisateurs->clearSelection();
    const QPoint at = Fiche().LVUtilisateurs->visualRect(index).center();
    Fiche().LVUtilisateursContextPopup(at);
    EXPECT_TRUE(Fiche().PopupUtilisateurs->isVisible());
    ASSERT_TRUE(Fiche().SelectedRow().has_value()); // the row under the pointer
    EXPECT_EQ(Fiche().SelectedRow()->caption, QStringLiteral("amartin"));
    EXPECT_EQ(Fiche().Reinitialiserlemotdepasse1->text(), QStringLiteral("Reset password\u2026"));
    EXPECT_EQ(Fiche().Copierlenomdeconnexion1->text(), QStringLiteral("Copy logon name"));
    Fiche().PopupUtilisateurs->hide();

    // The actions are triggered directly, with the menu hidden, as a pick from the menu would do.
    Fiche().Copierlenomdeconnexion1->trigger();
    // Only the logon id goes to the clipboard, not the display name.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("amartin"));

    presenter.AnswerDialog({PressCancel()});
    ResetAndWait([this] { Fiche().Reinitialiserlemotdepasse1->trigger(); });
    ASSERT_EQ(presenter.dialogShowings, 1);
    // "Martin, Anne" shows that the display name is taken as stored, comma included.
    EXPECT_EQ(presenter.showings[0].accountLine,
              QStringLiteral("Account : Martin, Anne (amartin)\nContainer : Staff"));
}

TEST_F(AccountStateList, BuiltInAndProtectedAccountsAreWarnedOf)
{
    // Open gets no base here, unlike the other tests, and each id is searched by its exact name,
    // expecting one row.
    Open();
    for (const char* id : {"krbtgt", "Administrator", "jdupont"}) {
        SCOPED_TRACE(id);
        Search(QString::fromLatin1(id));
        ASSERT_EQ(Rows().rowCount(), 1);
        SelectRow(Rows().Row(0)->caption);
        presenter.AnswerDialog({PressCancel()});
        DoubleClick();
        // The warning is expected for krbtgt and Administrator and not for jdupont. QByteArray
        // compares directly with the char id.
        EXPECT_EQ(presenter.showings.back().warningShown, QByteArray(id) != "jdupont");
    }
    // The warning lives in the dialog itself; no separate message box is shown for it.
    EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(AccountStateList, AMemberOfAPrivilegedGroupIsWarnedOfAndMustBeConfirmed)
{
    Open(kStaffBase);
    // Samba keeps no adminCount: only the groups say that nnotitle is an administrator.
    const QString admins = QStringLiteral("CN=Domain Admins,CN=Users,") + Variables::DomainDn;
    const QString dn = StaffDn(QStringLiteral("CN=Nina Notitle"));
    ASSERT_TRUE(DirectoryProbe::AddValue(Variables::PdcName, admins, QStringLiteral("member"), dn));
    Search(QStringLiteral("nnotitle"));
    SelectRow(QStringLiteral("nnotitle"));
    const QString before = Attribute(dn, "pwdLastSet");
    // OK alone resets nothing: the dialog stays until it is cancelled.
    presenter.AnswerDialog({TickAndPressOk(FreshPassword(), false), PressCancel()});
    DoubleClick();
    // The membership is removed before any assertion, so a failing ASSERT cannot leave nnotitle in
    // Domain Admins for later tests.
    EXPECT_TRUE(DirectoryProbe::RemoveValue(Variables::PdcName, admins, QStringLiteral("member"), dn));
    ASSERT_EQ(presenter.showings.size(), 2u);
    EXPECT_TRUE(presenter.showings[0].warningShown);
    EXPECT_TRUE(presenter.showings[0].confirmShown);
    EXPECT_FALSE(presenter.showings[0].okEnabled);
    EXPECT_TRUE(presenter.messages.empty());
    // pwdLastSet is unchanged, which proves the disabled OK sent no reset.
    EXPECT_EQ(Attribute(dn, "pwdLastSet"), before);

    // Out of the group again: an ordinary account.
    presenter.AnswerDialog({PressCancel()});
    DoubleClick();
    EXPECT_FALSE(presenter.showings.back().warningShown);
    EXPECT_FALSE(presenter.showings.back().confirmShown);
}

TEST_F(AccountStateList, UnlockOfferedTickedAndDoneWithThePassword)
{
    Open(kStaffBase);
    const QString dn = StaffDn(QStringLiteral("CN=Lou Lockout"));
    DirectoryProbe::LockOut(QStringLiteral("slocked"));
    // A lockoutTime that is neither empty nor 0 proves that LockOut really locked the account
    // before the dialog opens.
    const QString lockedAt = Attribute(dn, "lockoutTime");
    ASSERT_FALSE(lockedAt.isEmpty());
    ASSERT_NE(lockedAt, QStringLiteral("0"));
    Search(QStringLiteral("slocked"));
    SelectRow(QStringLiteral("slocked"));
    const QString password = FreshPassword();
    // The answer only fills the password. The unlock box is expected to be ticked already when the
    // dialog shows.
    presenter.AnswerDialog({TickAndPressOk(password, false)});
    DoubleClick();
    ASSERT_EQ(presenter.showings.size(), 1u);
    EXPECT_TRUE(presenter.showings[0].unlockShown);
    EXPECT_TRUE(presenter.showings[0].unlockChecked);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !"));
    EXPECT_EQ(Attribute(dn, "lockoutTime"), QStringLiteral("0"));
    // The row shows the account unlocked at once.
    ASSERT_TRUE(RowOf(QStringLiteral("slocked")).has_value());
    // The row reads unlocked without a new search, so the list is updated from the change itself.
    EXPECT_FALSE(RowOf(QStringLiteral("slocked"))->state.lockedOut);
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("slocked"), password));
}

TEST_F(AccountStateList, EnableOfferedUntickedAndDoneWithThePassword)
{
    Open(kStaffBase);
    const QString dn = StaffDn(QStringLiteral("CN=Eli Enable"));
    // Writing 514 straight into the directory puts senable in the state in which the dialog offers
    // to enable it. After the change the attribute reads 512.
    ASSERT_TRUE(DirectoryProbe::Replace(Variables::PdcName, dn, QStringLiteral("userAccountControl"),
                                        QStringLiteral("514")));
    Search(QStringLiteral("senable"));
    SelectRow(QStringLiteral("senable"));
    const QString password = FreshPassword();
    // The enable box starts unticked (enableChecked is false), so the answer ticks it before
    // filling the password and pressing OK.
    presenter.AnswerDialog({[&](TFicheMotDePasse& fiche) {
        fiche.CBActiver->setChecked(true);
        TickAndPressOk(password, false)(fiche);
    }});
    DoubleClick();
    ASSERT_EQ(presenter.showings.size(), 1u);
    EXPECT_TRUE(presenter.showings[0].enableShown);
    EXPECT_FALSE(presenter.showings[0].enableChecked);
    EXPECT_FALSE(presenter.showings[0].unlockShown);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !"));
    EXPECT_EQ(Attribute(dn, "userAccountControl"), QStringLiteral("512"));
    ASSERT_TRUE(RowOf(QStringLiteral("senable")).has_value());
    EXPECT_FALSE(RowOf(QStringLiteral("senable"))->state.disabled);
    // With disabled cleared and nothing else set, the row's mark is Active again.
    EXPECT_EQ(PasswordTool::MarkOf(RowOf(QStringLiteral("senable"))->state), PasswordTool::StateMark::Active);
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("senable"), password));
}

TEST_F(AccountStateList, AConfiguredFilterIsUsedAsGiven)
{
    // Computers are of class user: a filter without the people clause lists them.
    Open("LDAPFilter=(&(objectClass=user)(sAMAccountName=%s))\n");
    Search(QStringLiteral("PC001$"));
    ASSERT_EQ(Rows().rowCount(), 1);
    // The Container column reads Computers. So the configured filter reached the directory
    // unchanged, and the computer account PC001$ was listed.
    EXPECT_EQ(Rows().Row(0)->text(UserRow::Container), QStringLiteral("Computers"));
}
