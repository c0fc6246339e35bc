// The commands of the menus beyond the tree: directory facts, the log
// archive, find and RTF export in the viewer, the desktop shortcut, the about box.

#include "UnitFichePrincipale.h"

#include "ConsoleDialogs.h"
#include "LogTree.h"
#include "MemoFindDialog.h"
#include "StatusPanel.h"
#include "UnitFicheAPropos.h"
#include "Variables.h"
#include "logarchive/LogArchiver.h"
#include "logic/ConsoleDirectory.h"
#include "logic/DirectoryFacts.h"
#include "shared/Utils.h"
#include "viewer/LogViewer.h"
#include "viewer/RtfWriter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace {

// What the class library would do with an error no handler catches: show its
// text in a message box and go on.
template <class Handler>
void ShowingUncaughtErrors(QWidget* parent, Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ConsoleDialogs::ShowError(parent, QString::fromUtf8(error.what()));
    }
}

} // namespace

void TFichePrincipale::Informatons1Click()
{
    using DirectoryFacts::EntryKind;
    QTreeWidgetItem* node = Arbre->currentItem();
    LogStore::LogCategory category;
    if (!EntryCategory(node, category))
        return;
    const bool french = Variables::FrenchMode;
    const QString name = node->text(0);

    if (category == LogStore::LogCategory::ThinClients) {
        ConsoleDialogs::ShowInformation(this, DirectoryFacts::ThinClientText(french, name, Variables::DnsDomainName));
        emit informationShown();
        return;
    }
    // One question at a time; the hourglass says one is under way.
    if (informationRunning_)
        return;
    const EntryKind kind = category == LogStore::LogCategory::Users ? EntryKind::User : EntryKind::Computer;
    informationRunning_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Asked before the domain is known: asked as soon as it is.
    AfterDomainKnown([this, kind, name] { ShowEntryFacts(kind, name); });
}

void TFichePrincipale::ShowEntryFacts(DirectoryFacts::EntryKind kind, const QString& name)
{
    // The search and the read run off the window thread, on one connection.
    const QString pdc = Variables::PdcName;
    const QString domainDn = Variables::DomainDn;
    directory_->Run<ConsoleDirectory::EntryFacts>(
        this,
        [pdc, domainDn, kind, name](const Directory::JobContext&) {
            return ConsoleDirectory::ReadEntryFacts(pdc, domainDn, kind, name);
        },
        [this, kind, name](const ConsoleDirectory::EntryFacts& facts) {
            QApplication::restoreOverrideCursor();
            const bool french = Variables::FrenchMode;
            if (!facts.failure.isEmpty())
                ConsoleDialogs::ShowError(this, facts.failure); // as the class library shows an uncaught error
            else if (facts.connectCode != 0)
                ConsoleDialogs::ShowError(this, DirectoryFacts::LdapFailureText(facts.connectCode, french));
            else if (!facts.found && Utils::LdapAnswerCutShort(facts.searchCode))
                ConsoleDialogs::ShowError(this, DirectoryFacts::LdapFailureText(facts.searchCode, french));
            else if (!facts.found)
                ConsoleDialogs::ShowError(this, DirectoryFacts::NotFoundText(french, name));
            else if (facts.readCode != 0)
                ConsoleDialogs::ShowError(this, DirectoryFacts::SystemFailureText(facts.readCode, french));
            else
                ConsoleDialogs::ShowInformation(
                    this, DirectoryFacts::InformationText(kind, french, facts.values, Utils::LdapPathToDn(facts.path)));
            informationRunning_ = false;
            emit informationShown();
        });
}

void TFichePrincipale::Archiverlesjournaux1Click()
{
    ShowingUncaughtErrors(this, [this] { ArchiveLogs(); });
}

void TFichePrincipale::ArchiveLogs()
{
    // One archive at a time: the command is refused while one is written.
    if (archiving_)
        return;
    const bool french = Variables::FrenchMode;
    const QString statusLabel = french ? QStringLiteral("Sauvegarde : ") : QStringLiteral("Backup : ");
    const QString folderFailure = french ? QStringLiteral("Impossible de créer le dossier : %1")
                                         : QStringLiteral("Impossible to create folder : %1");

    LogArchive::LogArchiver archiver(Variables::LogRoot, Variables::CurrentUser);
    const QDateTime now = QDateTime::currentDateTime();
    const QString statusText = statusLabel + QLatin1Char('"') + archiver.plannedArchiveName(now) + QLatin1Char('"');
    StatusPanel* panel = StatusPanels[3];
    panel->setImage(5);
    panel->setText(statusText);

    const LongOperation operation(this, archiving_, [this] { Archiverlesjournaux1->setEnabled(true); });
    Archiverlesjournaux1->setEnabled(false);
    LogArchive::ArchiveResult result;
    {
        // The archive is written on worker threads; the window stays painted
        // and shows how far it is.
        QEventLoop wait;
        connect(&archiver, &LogArchive::LogArchiver::progress, this, [panel, statusText](int done, int total) {
            panel->setText(QStringLiteral("%1 (%2/%3)").arg(statusText).arg(done).arg(total));
        });
        bool ended = false;
        connect(&archiver, &LogArchive::LogArchiver::finished, &wait,
                [&wait, &result, &ended](const LogArchive::ArchiveResult& outcome) {
                    result = outcome;
                    ended = true;
                    wait.quit();
                });
        archiver.start(now);
        // A run that ends at once (no folder) may have said so already.
        if (!ended)
            wait.exec();
    }
    Archiverlesjournaux1->setEnabled(true);
    // The count was only for the run; what stays is the backup text itself.
    panel->setText(statusText);

    using LogArchive::Outcome;
    switch (result.outcome) {
    case Outcome::Written:
        panel->setImage(-1);
        panel->setText(QString());
        ConsoleDialogs::ShowInformation(
            this, french ? QStringLiteral("Le fichier \"") + result.archivePath + QStringLiteral("\" a été créé !")
                         : QStringLiteral("File \"") + result.archivePath + QStringLiteral("\" created !"));
        break;
    case Outcome::NothingToArchive: {
        panel->setImage(-1);
        panel->setText(QString());
        QString text = french ? QStringLiteral("Aucun journal à archiver dans \"%1\" et \"%2\" : aucune archive n'a été écrite.")
                              : QStringLiteral("No log to back up in \"%1\" and \"%2\" : no archive was written.");
        text = text.arg(Variables::LogRoot + QStringLiteral("USERS"), Variables::LogRoot + QStringLiteral("COMPUTERS"));
        for (const LogArchive::LeftOut& item : result.leftOut)
            text += u'\n' + item.path + QStringLiteral(" : ") + item.reason;
        ConsoleDialogs::ShowError(this, text);
        break;
    }
    case Outcome::FolderNotCreated:
        // The status panel keeps its text and picture.
        ConsoleDialogs::ShowError(this, Utils::FillFirst(folderFailure, result.folder));
        break;
    case Outcome::WrittenIncomplete:
    case Outcome::Failed: {
        // A run that wrote no archive leaves the status bar telling what was attempted.
        if (result.outcome == Outcome::WrittenIncomplete) {
            panel->setImage(-1);
            panel->setText(QString());
        }
        // Never reported as a success: the user learns what is missing.
        QStringList lines;
        if (result.outcome == Outcome::WrittenIncomplete) {
            lines << (french ? QStringLiteral("Le fichier \"%1\" a été créé, mais ces journaux n'y sont pas :")
                             : QStringLiteral("File \"%1\" was created, but these logs are not in it :"))
                         .arg(result.archivePath);
        } else {
            lines << (french ? QStringLiteral("La sauvegarde a échoué, aucune archive n'a été écrite :")
                             : QStringLiteral("The backup failed, no archive was written :"))
                  << result.error;
        }
        constexpr int kListed = 15;
        for (int i = 0; i < result.leftOut.size() && i < kListed; ++i)
            lines << result.leftOut[i].path + QStringLiteral(" : ") + result.leftOut[i].reason;
        if (result.leftOut.size() > kListed)
            lines << (french ? QStringLiteral("... et %1 de plus") : QStringLiteral("... and %1 more"))
                         .arg(result.leftOut.size() - kListed);
        ConsoleDialogs::ShowError(this, lines.join(QLatin1Char('\n')));
        break;
    }
    case Outcome::Cancelled:
        panel->setImage(-1);
        panel->setText(QString());
        break;
    }
}

void TFichePrincipale::PopupJournalPopup()
{
    QTreeWidgetItem* node = Arbre->currentItem();
    const bool entry = node && node->parent() && node->parent()->parent();
    MenuItem1->setVisible(entry);
    N3->setVisible(entry);
    ExporterenformatRTF1->setVisible(entry);
}

void TFichePrincipale::MenuItem1Click()
{
    MemoFindDialog1->Execute();
}

void TFichePrincipale::ExporterenformatRTF1Click()
{
    const bool french = Variables::FrenchMode;
    const QTreeWidgetItem* node = Arbre->currentItem();
    const QString entryName = node ? node->text(0) : QString();

    ConsoleDialogs::SaveFileRequest request;
    request.title = french ? QStringLiteral("Sauvegarde du journal au format RTF")
                           : QStringLiteral("Saving log in RTF format");
    request.filter = french ? QStringLiteral("Fichier RTF|*.RTF") : QStringLiteral("RTF Rich Text File |*.RTF");
    request.defaultSuffix = QStringLiteral(".RTF");
    // The whole entry name, suffix included: a dialog would take ".dupont" of jean.dupont
    // for the file's extension and leave ".RTF" off.
    request.proposedName = (french ? QStringLiteral("Journal_") : QStringLiteral("Log_")) + entryName
        + request.defaultSuffix;
    const QString path = ConsoleDialogs::WithDefaultSuffix(ConsoleDialogs::Current().AskSaveFileName(this, request),
                                                           request);
    if (path.isEmpty() || exporting_)
        return;
    // Written on a worker: a large log takes a while, and the window goes on meanwhile.
    exportPath_ = path;
    if (MJournal->exportRtf(path))
        exportOperation_ = std::make_unique<LongOperation>(this, exporting_);
}

void TFichePrincipale::RtfExportEnded(RtfOutcome outcome, const QString& reason)
{
    // The flag and the long operation go first, whatever the message does.
    exportOperation_.reset();
    ClearLogStatus();
    if (outcome != RtfOutcome::Failed)
        return;
    // Reported, so that nobody takes an unwritten file for a saved log.
    ConsoleDialogs::ShowError(
        this, (Variables::FrenchMode ? QStringLiteral("Impossible d'enregistrer le fichier \"%1\" : %2")
                                     : QStringLiteral("Unable to save file \"%1\" : %2"))
                  .arg(exportPath_, reason));
}

void TFichePrincipale::Placerunraccourcisurlebureau1Click()
{
    ShowingUncaughtErrors(this, [this] {
        QString desktop = Utils::DesktopFolder();
        if (desktop.isEmpty())
            return;
        if (!desktop.endsWith(QLatin1Char('/')))
            desktop += QLatin1Char('/');
        // The desktop's launcher file stands for the shell link of the windows desktop.
        const QString link = desktop + QStringLiteral("Vesk Log Sessions.desktop");
        constexpr std::uint16_t kShowMinimized = 2;
        constexpr std::uint16_t kArchiveAttribute = 32;
        // The launcher starts the program as it was started here (an installed one from
        // bin/), and finds the store again: beside the program, or named with --store.
        const QString program =
            Variables::ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : Variables::ProgramFile;
        QStringList arguments;
        if (!Variables::LogRootBesideProgram)
            arguments << QStringLiteral("--store") << Variables::LogRoot;
        // The installed theme icon: desktops draw no icon for a launcher without one.
        const Utils::ResultCode code =
            Utils::CreateShortcut(link, program, Variables::LogRoot, QStringLiteral("Vesk Log Sessions"),
                                  QStringLiteral("vesk-journal"), 0, kShowMinimized, kArchiveAttribute, arguments);
        if (code != 0) {
            // Reported with the path: the user would otherwise look for a shortcut that is not
            // there, or for a folder nobody named.
            const bool french = Variables::FrenchMode;
            ConsoleDialogs::ShowError(
                this, (french ? QStringLiteral("Impossible d'enregistrer le raccourci sur le bureau : %1 %2\n%3")
                              : QStringLiteral("Unable to save the shortcut on the desktop : %1 %2\n%3"))
                          .arg(Utils::SystemErrorText(code), DirectoryFacts::DirectoryErrorText(code), link));
        }
    });
}

void TFichePrincipale::Apropos1Click()
{
    if (!FicheAPropos)
        FicheAPropos = new TFicheAPropos(this);
    ConsoleDialogs::Current().ShowModal(FicheAPropos);
}
