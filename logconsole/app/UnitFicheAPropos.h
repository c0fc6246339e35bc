#pragma once

// The about box: the product's logo, version, distribution address and
// support address over a framed panel, with a close button.

#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;

class TFicheAPropos : public QDialog {
    Q_OBJECT
public:
    explicit TFicheAPropos(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* PanelCaption = nullptr;
    QLabel* PanelText = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* BtnFermer = nullptr;

    // The panel's body for a language, filled with the five values.
    static QString BodyHtml(bool french);

public slots:
    void FormCreate() {}
    void FormShow();
    void BtnFermerClick();

protected:
    void showEvent(QShowEvent* event) override;
};
