#include "ConsoleDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ConsoleDialogs {

namespace {

// "text|pattern|text|pattern" as the windows' class library writes filters,
// turned into Qt's "text (pattern);;text (pattern)".
QString QtFilter(const QString& filter)
{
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
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                        error ? QStringLiteral("Erreur") : QStringLiteral("Informations"), text,
                        QMessageBox::Ok, parent);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    QString AskSaveFileName(QWidget* parent, const SaveFileRequest& request) override
    {
        QFileDialog dialog(parent, request.title, request.proposedName, QtFilter(request.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QString suffix = request.defaultSuffix;
        if (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
        // Windows' save dialog replaces an existing file without asking unless told to.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    void ShowModal(QDialog* dialog) override { dialog->exec(); }
};

ScreenPresenter screenPresenter;
Presenter* installed = nullptr;

} // namespace

Presenter& Current()
{
    return installed ? *installed : screenPresenter;
}

void Install(Presenter* presenter)
{
    installed = presenter;
}

} // namespace ConsoleDialogs
