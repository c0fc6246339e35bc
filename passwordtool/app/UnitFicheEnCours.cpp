/*
 * Drives a small window that stays above the others while a reading runs, with a turning hourglass
 * and a stop button. Montrer resets the hourglass to frame 1, starts a 100 ms timer that cycles
 * frames 1 to 8, and shows the window centred on its owner. Fermer stops the timer and hides the
 * window. Pressing Stop, or closing the window while the timer runs, hides it and sets the shared
 * Variables::StopRequested flag. Each showing clears that flag again.
 */
#include "UnitFicheEnCours.h"

#include "Variables.h"
#include "WindowLook.h"
#include "passwordtool/ToolTexts.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

using namespace PasswordTool;

void LoadHourglassFrame(QLabel* image, int frame)
{
    QFile resource(QStringLiteral(":/SABLIER%1").arg(frame));
    // A missing resource or undecodable data leaves the label on the frame it already shows.
    if (!resource.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = resource.readAll();
    QImage decoded;
    if (decoded.loadFromData(bytes, "PNG"))
        image->setPixmap(QPixmap::fromImage(decoded));
}

TFicheEnCours::TFicheEnCours(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FicheEnCours"));
    setWindowTitle(QString::fromUtf8(Texts::BusyTitle));
    setFont(WindowLook::DialogFont());
    setFixedSize(202, 43);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 28, 28);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    BtnArret = new QPushButton(QString::fromUtf8(Texts::StopButton), this);
    BtnArret->setObjectName(QStringLiteral("BtnArret"));
    BtnArret->setGeometry(48, 8, 137, 22);
    BtnArret->setToolTip(QString::fromUtf8(Texts::StopHint));
    BtnArret->setAutoDefault(false);
    connect(BtnArret, &QPushButton::clicked, this, &TFicheEnCours::BtnArretClick);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFicheEnCours::Timer1Timer);

    FormCreate();
}

void TFicheEnCours::FormCreate()
{
    WindowLook::PaintWindowColour(this);
}

void TFicheEnCours::Montrer()
{
    // Frame 1 is loaded here and again by the first tick, because HourglassFrame still holds 1 at
    // that point.
    HourglassFrame = 1;
    LoadHourglassFrame(Image1, 1);
    Timer1->start();
    CentreOnOwner();
    // The caller returns to the event loop at once (the reading runs on a
    // worker), which draws the window.
    show();
}

void TFicheEnCours::Fermer()
{
    Timer1->stop();
    hide();
}

void TFicheEnCours::BtnArretClick()
{
    // Fermer stops the timer first, so a close event that follows finds it inactive and does not
    // stop a second time.
    Fermer();
    Variables::StopRequested = true;
}

void TFicheEnCours::Timer1Timer()
{
    LoadHourglassFrame(Image1, HourglassFrame);
    // Wraps after 8, so the ticks show 1, 2, …, 8, 1; a full turn takes 800 ms at 100 ms a tick.
    ++HourglassFrame;
    if (HourglassFrame > 8)
        HourglassFrame = 1;
}

void TFicheEnCours::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFicheEnCours::closeEvent(QCloseEvent* event)
{
    // Closed by its title bar (or the window manager) while the reading runs:
    // the same as Stop, not a hidden window behind which the walk goes on.
    if (Timer1->isActive())
        BtnArretClick();
    QWidget::closeEvent(event);
}

void TFicheEnCours::FormShow()
{
    // Clears a stop left from the previous reading, so an earlier Stop does not end the next one.
    Variables::StopRequested = false;
}

void TFicheEnCours::CentreOnOwner()
{
    WindowLook::CentreOn(this, parentWidget());
}
