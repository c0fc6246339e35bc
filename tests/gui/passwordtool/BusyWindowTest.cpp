/*
 * Tests the busy window: its eight hourglass frames stored as PNG resources, the order in which
 * its timer steps through them, and how Stop, showing and closing set or clear the shared
 * Variables::StopRequested flag. A frame on screen is identified by comparing the window's pixmap
 * with each resource, both converted to one pixel format. The tests drive the timer slot directly
 * instead of waiting for it to fire.
 */
#include "UnitFicheEnCours.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>

namespace {

QImage Frame(int n)
{
    // Both sides of every frame comparison go through this conversion, so a difference in loaded
    // pixel format cannot make equal frames compare unequal.
    QImage image;
    image.load(QStringLiteral(":/SABLIER%1").arg(n), "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Which frame the window shows now, 0 for none.
int ShownFrame(const TFicheEnCours& fiche)
{
    const QImage shown = fiche.Image1->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Frames are numbered 1 to 8, so 0 is free to mean the pixmap matches none of them.
    for (int n = 1; n <= 8; ++n)
        if (shown == Frame(n))
            return n;
    return 0;
}

} // namespace

TEST(BusyWindow, FramesArePngResourcesOf24By24RgbaAllDifferent)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        QFile resource(QStringLiteral(":/SABLIER%1").arg(n));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        const QByteArray png = resource.readAll();
        // A PNG with an IHDR chunk has at least 33 bytes: the 8-byte signature, then the chunk's
        // 4-byte length, 4-byte type, 13 data bytes and 4-byte CRC; offsets 16 to 25 read below
        // all fall inside them.
        ASSERT_GT(png.size(), 33);
        EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 16), 24u); // width
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 20), 24u); // height
        EXPECT_EQ(png.at(24), 8);                                       // bits per channel
        EXPECT_EQ(png.at(25), 6);                                       // RGBA
        // Comparing only with lower numbers checks each pair once, 28 pairs for 8 frames.
        for (int other = 1; other < n; ++other)
            EXPECT_NE(Frame(n), Frame(other)) << "frames " << n << " and " << other;
    }
}

TEST(BusyWindow, FramesRunFromOneAtEveryShowing)
{
    TFicheEnCours fiche(nullptr);
    fiche.Montrer();
    std::vector<int> shown = {ShownFrame(fiche)};
    for (int tick = 0; tick < 10; ++tick) {
        fiche.Timer1Timer();
        shown.push_back(ShownFrame(fiche));
    }
    // Showing puts up frame 1, the first tick keeps it, later ticks advance, and after 8 the cycle
    // wraps to 1.
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2}));
    fiche.Fermer();

    // Showing again restarts at frame 1 rather than going on from where the last showing stopped.
    fiche.Montrer();
    fiche.Timer1Timer();
    EXPECT_EQ(ShownFrame(fiche), 1);
    fiche.Timer1Timer();
    EXPECT_EQ(ShownFrame(fiche), 2);
    fiche.Fermer();
}

TEST(BusyWindow, StopClosesTheWindowAndShowingAgainClearsTheRequest)
{
    Variables::FrenchMode = false;
    TFicheEnCours fiche(nullptr);
    EXPECT_EQ(fiche.windowTitle(), QStringLiteral("Op\u00e9ration en cours ..."));
    EXPECT_EQ(fiche.BtnArret->text(), QStringLiteral("&Arr\u00eater"));
    EXPECT_EQ(fiche.BtnArret->toolTip(), QStringLiteral("Cliquer ici pour arr\u00eater le processus"));
    EXPECT_TRUE(fiche.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(fiche.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(fiche.size(), QSize(202, 43));
    EXPECT_FALSE(fiche.Timer1->isActive());

    // Raised beforehand to show that Montrer clears a request left over from an earlier stop.
    Variables::StopRequested = true;
    fiche.Montrer();
    EXPECT_TRUE(fiche.isVisible());
    EXPECT_FALSE(Variables::StopRequested);
    EXPECT_TRUE(fiche.Timer1->isActive());
    EXPECT_EQ(fiche.Timer1->interval(), 100);

    fiche.BtnArret->click();
    EXPECT_FALSE(fiche.isVisible());
    EXPECT_FALSE(fiche.Timer1->isActive());
    EXPECT_TRUE(Variables::StopRequested);

    // The search loop closes it once more: nothing further happens.
    fiche.Fermer();
    EXPECT_TRUE(Variables::StopRequested);

    fiche.Montrer();
    EXPECT_FALSE(Variables::StopRequested);
    fiche.Fermer();
}

TEST(BusyWindow, ClosingItByItsTitleBarStopsTheReading)
{
    QWidget owner;
    TFicheEnCours fiche(&owner);
    fiche.Montrer();
    ASSERT_FALSE(Variables::StopRequested);
    // With an owner widget the window is a child window, and close() goes through the same close
    // event as the title bar.
    fiche.close(); // what the window manager's close button does
    EXPECT_TRUE(Variables::StopRequested);
    EXPECT_FALSE(fiche.isVisible());
    EXPECT_FALSE(fiche.Timer1->isActive());

    // Closed while nothing is read: nothing to stop.
    Variables::StopRequested = false;
    // The window is already hidden here, so closing it again must leave the flag lowered.
    fiche.close();
    EXPECT_FALSE(Variables::StopRequested);
}
