/*
 * Routes the console's message boxes, save dialogs and modal windows through the Presenter that
 * Current returns: one set by Install, otherwise the static ScreenPresenter, which opens real
 * dialogs. For a save, ScreenPresenter converts the filter to Qt's syntax, runs a QFileDialog and
 * passes the answer through WithDefaultSuffix. If the name gained a suffix there and that file
 * exists, it asks before replacing it.
 */
#include "ConsoleDialogs.h"

#include "sharedui/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ConsoleDialogs {

namespace {

// "text|pattern|text|pattern" as the windows' class library writes filters,
// turned into Qt's "text (pattern);;text (pattern)".
QString QtFilter(const QString& filter)
{
    // Parts pair up as text then pattern, so "Logs|*.log|All|*.*" becomes "Logs (*.log);;All
    // (*.*)". An unpaired last text is dropped, and an empty filter gives an empty string.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtParts;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        qtParts << parts[i].trimmed() + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return qtParts.join(QStringLiteral(";;"));
}

class ScreenPresenter final : public Presenter {
public:
    void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) override
    {
        // The class library's titles and button, French in both languages.
        const bool error = kind == MessageKind::Error;
        SharedUi::ShowMessageBox(parent, error ? SharedUi::MessageIcon::Error : SharedUi::MessageIcon::Information,
                                 error ? QStringLiteral("Erreur") : QStringLiteral("Informations"), text,
                                 QStringLiteral("OK"));
    }

    QString AskSaveFileName(QWidget* parent, const SaveFileRequest& request) override
    {
        QFileDialog dialog(parent, request.title, request.proposedName, QtFilter(request.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // QFileDialog takes the suffix without its full stop, so ".RTF" is set as "RTF".
        QString suffix = request.defaultSuffix;
        if (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
        // The dialog asks before it replaces an existing file (a log export must not
        // silently overwrite another document).
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().constFirst();
        const QString path = WithDefaultSuffix(chosen, request);
        // The suffix added here was not in the name the dialog checked: the same question.
        if (path != chosen && QFileInfo::exists(path)) {
            // The prompt uses QFileDialog's translation context, so it reads like the dialog's own
            // when a Qt translation is loaded; any answer but Yes cancels the save.
            const QString question = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(path).fileName());
            if (QMessageBox::warning(parent, request.title, question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
                != QMessageBox::Yes)
                return {};
        }
        return path;
    }

    void ShowModal(QDialog* dialog) override { dialog->exec(); }
};

ScreenPresenter screenPresenter;
Presenter* installed = nullptr;

} // namespace

QString WithDefaultSuffix(const QString& chosen, const SaveFileRequest& request)
{
    const QString& suffix = request.defaultSuffix;
    if (chosen.isEmpty() || suffix.isEmpty())
        return chosen;
    const QString name = QFileInfo(chosen).fileName();
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        return chosen;
    // With proposedName "Journal_a.b.RTF" and suffix ".RTF", the stem is "Journal_a.b". An answer
    // ".../Journal_a.b" matches the stem and becomes ".../Journal_a.b.RTF", ".../notes" becomes
    // ".../notes.RTF", and ".../notes.txt" is kept. The check is case-insensitive, so ".../x.rtf"
    // is kept too.
    const QString proposedStem = request.proposedName.endsWith(suffix, Qt::CaseInsensitive)
        ? request.proposedName.chopped(suffix.size()) : request.proposedName;
    if (!name.contains(QLatin1Char('.')) || name == proposedStem)
        return chosen + suffix;
    return chosen;
}

Presenter& Current()
{
    return installed ? *installed : screenPresenter;
}

void Install(Presenter* presenter)
{
    // Only the pointer is kept, so an installed presenter must stay alive until Install(nullptr)
    // or another Install replaces it.
    installed = presenter;
}

} // namespace ConsoleDialogs
