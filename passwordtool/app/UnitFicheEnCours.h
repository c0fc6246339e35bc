#pragma once

// The busy window shown while a search reads the entries it found: an
// hourglass turning over and a button that stops the reading. French texts
// in both language modes.

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// Puts frame (1..8) of the hourglass, the resource "SABLIER<frame>", into image.
void LoadHourglassFrame(QLabel* image, int frame);

class TFicheEnCours : public QWidget {
    Q_OBJECT

public:
    explicit TFicheEnCours(QWidget* owner);

    // Shows the window and starts the animation; returns at once.
    void Montrer();
    // Stops the animation and hides the window.
    void Fermer();

    QLabel* Image1 = nullptr;
    QPushButton* BtnArret = nullptr;
    QTimer* Timer1 = nullptr;
    // The number of the next frame to show.
    int HourglassFrame = 1;

public slots:
    void BtnArretClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CentreOnOwner();
};
