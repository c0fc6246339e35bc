#include "UnitFicheAPropos.h"

#include "VeskVersion.h"

#include "ConsoleArt.h"
#include "Variables.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

const char kVersion[] = VESK_VERSION_FOUR_PARTS;
const char kDistributionAddress[] = "https://vesk.example.org/logsessions/";
const char kCompanyName[] = "Vesk Developpement";
const char kSupportAddress[] = "support@vesk.example.org";

} // namespace

TFicheAPropos::TFicheAPropos(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FicheAPropos"));
    setFixedSize(314, 280);
    // Without a title bar the caption is the only name a screen reader could give.
    setAccessibleName(QStringLiteral("A propos"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 314, 280);
    // Office 2003 blue: a pale blue body in a 5-pixel grey border.
    Panel1->setStyleSheet(QStringLiteral(
        "#Panel1 { border: 5px solid #a0a0a0; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #e3efff, stop:1 #afd2ff); }"));

    PanelCaption = new QLabel(Panel1);
    PanelCaption->setObjectName(QStringLiteral("PanelCaption"));
    PanelCaption->setTextFormat(Qt::RichText);
    PanelCaption->setText(QStringLiteral("<b>A propos</b>"));
    PanelCaption->setGeometry(5, 5, 304, 18);
    PanelCaption->setContentsMargins(6, 0, 0, 0);
    PanelCaption->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7eaeef, stop:1 #3b6fc6); color: white;"));

    PanelText = new QLabel(Panel1);
    PanelText->setObjectName(QStringLiteral("PanelText"));
    PanelText->setTextFormat(Qt::RichText);
    PanelText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PanelText->setWordWrap(true);
    // The empty paragraphs that lead the body take no height here, so the
    // body starts below the logo by its place instead.
    PanelText->setGeometry(5, 139, 304, 106);
    // Links open with the default handler: the browser, the mail program.
    PanelText->setOpenExternalLinks(true);
    PanelText->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(48, 22, 220, 117);
    Image2->setPixmap(ConsoleArt::AboutLogo());
    Image2->setAccessibleName(QStringLiteral("Vesk Log Sessions"));
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    Image2->setAttribute(Qt::WA_TransparentForMouseEvents);

    BtnFermer = new QPushButton(QStringLiteral("&Fermer"), Panel1);
    BtnFermer->setObjectName(QStringLiteral("BtnFermer"));
    BtnFermer->setGeometry(119, 248, 94, 21);
    connect(BtnFermer, &QPushButton::clicked, this, &TFicheAPropos::BtnFermerClick);
    FormCreate();
}

QString TFicheAPropos::BodyHtml(bool french)
{
    QString html;
    for (int i = 0; i < 9; ++i)
        html += QStringLiteral("<p></p>");
    html += QStringLiteral("<P align=\"center\">Version %1<br><br>Distribution<br><A href=\"%2\">%3</A><br><br>");
    html += french ? QStringLiteral("Support technique") : QStringLiteral("Technical support");
    html += QStringLiteral("<br><A href=\"mailto:%4?subject=");
    html += french ? QStringLiteral("Demande de support") : QStringLiteral("Asking support");
    html += QStringLiteral("\">%5</A></P>");
    // One pass, so that no value is taken for a later placeholder.
    return html.arg(QLatin1String(kVersion), QLatin1String(kDistributionAddress), QLatin1String(kCompanyName),
                    QLatin1String(kSupportAddress), QLatin1String(kSupportAddress));
}

void TFicheAPropos::FormShow()
{
    if (!Variables::FrenchMode)
        BtnFermer->setText(QStringLiteral("&Close"));
    PanelText->setText(BodyHtml(Variables::FrenchMode));
}

void TFicheAPropos::showEvent(QShowEvent* event)
{
    // Over the centre of the main window.
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    FormShow();
    QDialog::showEvent(event);
}

void TFicheAPropos::BtnFermerClick()
{
    close();
}
