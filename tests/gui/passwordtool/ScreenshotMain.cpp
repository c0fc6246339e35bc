// passwordtool_screenshot OUTPUT.png [list|dialog|dialog-states|busy]: opens the password
// tool on the domain it runs in, lists the users of OU=Staff and saves the
// whole screen with, on top, the tip of one row (list), the password dialog
// (dialog) or the busy window (busy). scripts/screenshot-password runs it
// under Xvfb inside the test domain.

#include "ModalPresenter.h"
#include "ProgramWindows.h"
#include "UserListModel.h"
#include "Variables.h"
#include "WindowLook.h"

#include "shared/Utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: passwordtool_screenshot OUTPUT.png [list|dialog|dialog-states|busy]\n");
        return 2;
    }
    const QByteArray scene = argc == 3 ? QByteArray(argv[2]) : QByteArray("list");
    Variables::FrenchMode =
        Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QApplication application(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);

    QTemporaryDir folder;
    // The size and place of the user's own runs neither show here nor change.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    {
        QFile config(folder.filePath(QStringLiteral("VeskPasswords.cfg")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write("LDAPPath=OU=Staff,%LDAP_DOMAIN%\n");
    }
    WindowModalPresenter presenter;
    ProgramWindows windows(presenter, folder.path());
    TFichePrincipale& fiche = windows.FichePrincipale;
    fiche.resize(560, 330);
    WindowLook::CentreOnScreen(&fiche);
    fiche.show();

    int status = 1;
    // The search runs on the directory's worker: the scene is set once its rows are listed.
    QObject::connect(&fiche, &TFichePrincipale::searchFinished, &fiche, [&] {
        fiche.LVUtilisateursColumnClick(1);
        // The first row: its tip leaves the status bar with the row count in view.
        const int row = 0;
        const QModelIndex index = fiche.Utilisateurs->index(row, 0);
        fiche.LVUtilisateurs->setCurrentIndex(index);
        const QPoint at = fiche.LVUtilisateurs->visualRect(index).center() + QPoint(40, 4);
        if (scene == "dialog" || scene == "dialog-states") {
            const auto shown = fiche.Utilisateurs->Row(row);
            DialogAccount account;
            if (shown)
                account = {shown->text(PasswordTool::UserRow::FullName), shown->caption,
                           shown->text(PasswordTool::UserRow::Container), shown->state};
            if (scene == "dialog-states") // every choice and warning at once
                account.state.lockedOut = account.state.disabled = account.state.protectedAccount = true;
            windows.FicheMotDePasse.SetAccount(account);
            windows.FicheMotDePasse.show(); // its show handler prepares it as SaisieMDP would
            windows.FicheMotDePasse.EMotDePasse->setText(QStringLiteral("example"));
            windows.FicheMotDePasse.CBMdpDoitEtreChange->setChecked(Variables::MustChangePassword);
            if (scene == "dialog-states") {
                windows.FicheMotDePasse.BtnGenerer->click();
                windows.FicheMotDePasse.BtnAfficher->click();
            }
        } else if (scene == "busy") {
            windows.FicheEnCours.Montrer();
            for (int tick = 0; tick < 3; ++tick)
                windows.FicheEnCours.Timer1Timer();
        } else {
            const auto shown = fiche.Utilisateurs->Row(row);
            QToolTip::showText(fiche.LVUtilisateurs->viewport()->mapToGlobal(at),
                               fiche.LVUtilisateursInfoTip(shown ? &*shown : nullptr),
                               fiche.LVUtilisateurs->viewport());
        }
        QTimer::singleShot(700, [&] {
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            status = screen.save(output, "PNG") ? 0 : 1;
            std::printf("passwordtool_screenshot: %d rows listed, saved %s\n",
                        fiche.Utilisateurs->rowCount(), qPrintable(output));
            QApplication::quit();
        });
    }, Qt::SingleShotConnection);
    QTimer::singleShot(300, [&] { fiche.btnRechercher->click(); });
    QApplication::exec();
    return status;
}
