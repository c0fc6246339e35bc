#pragma once
// The store search window: a question (who was logged on a computer at a time, the last logon
// of a user, the sessions still open, a text or regular expression), run over every log in
// the background with progress and Stop, and a list of results (entry, date, time, line, text)
// whose double-click opens the log at that line. Not modal: the main window stays usable.

#include "logic/LogStore.h"
#include "logic/StoreSearch.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QDateEdit;
class QSpinBox;
class QTimeEdit;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TFicheRecherche : public QDialog {
    Q_OBJECT
public:
    TFicheRecherche(const QString& logRoot, bool french, QWidget* parent = nullptr);

    QComboBox* CBQuestion = nullptr;
    QLineEdit* EOrdinateur = nullptr;
    QDateTimeEdit* DTMoment = nullptr;
    QLineEdit* EUtilisateur = nullptr;
    QLineEdit* ETexte = nullptr;
    QCheckBox* CBExpression = nullptr;
    // The reports' fields.
    QTimeEdit* TEDebutTravail = nullptr;
    QTimeEdit* TEFinTravail = nullptr;
    QSpinBox* SEJours = nullptr;
    QComboBox* CBUsage = nullptr; // a computer's or a user's
    QLineEdit* EUsage = nullptr;
    QDateEdit* DEDebut = nullptr;
    QDateEdit* DEFin = nullptr;
    QPushButton* BtnExporter = nullptr;
    QPushButton* BtnRechercher = nullptr;
    QPushButton* BtnArreter = nullptr;
    QPushButton* BtnFermer = nullptr;
    QProgressBar* PBProgression = nullptr;
    QLabel* LEtat = nullptr;
    QTreeWidget* LVResultats = nullptr;

    StoreSearch::StoreSearcher& searcher() { return searcher_; }
    // The question the fields make up.
    StoreSearch::Question question() const;
    // The report the fields make up, when a report is chosen.
    std::optional<StoreSearch::ReportRequest> reportRequest() const;
    const StoreSearch::Report& lastReport() const { return report_; }

public slots:
    void BtnRechercherClick();
    void BtnArreterClick();
    void BtnExporterClick();

signals:
    // A result was chosen: show that log at that line (0-based).
    void openLogAt(LogStore::LogCategory category, const QString& entry, qint64 line);
    // A search ended, with what it found (for the window's tests and the status text).
    void searchEnded(const StoreSearch::Answer& answer);
    void reportEnded(const StoreSearch::Report& report);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showAnswer(const StoreSearch::Answer& answer);
    void showReport(const StoreSearch::Report& report);
    void setSearchColumns();
    void setRunning(bool running);
    // The question's first field takes the keys: the window opens ready for typing.
    void focusFirstField();

    QString logRoot_;
    bool french_;
    QStackedWidget* fields_ = nullptr;
    StoreSearch::StoreSearcher searcher_;
    StoreSearch::Report report_;
    QStringList searchCaptions_;
    QList<int> searchWidths_;
    bool indexPending_ = false; // the last answer was read from the store while the index is built
};
