#pragma once

// The console's pictures, drawn by code in one flat look: the three 16 × 16
// image lists (tree, status bar, menus) and the 256 × 256 summary pictures.

#include <QPixmap>

class QPainter;

namespace ConsoleArt {

// ImagesArbre: 0 domain (server rack), 1 computers, 2 users, 3 computer,
// 4 person, 5 thin clients, 6 thin client.
QPixmap TreeImage(int index);
constexpr int kTreeImageCount = 7;

// ImageStatus: 0 domain account, 1 local account, 2 computer, 3 server,
// 4 information, 5 floppy disk, 6 shortcut arrow.
QPixmap StatusImage(int index);
constexpr int kStatusImageCount = 7;

// ImagesMenu: 0 refresh, 1 shortcut, 2 power, 3 question mark, 4 information,
// 5 floppy with arrow, 6 product logo, 7 magnifier, 8 document.
QPixmap MenuImage(int index);
constexpr int kMenuImageCount = 9;

enum class Picture { Users, Computers, ThinClients, Logo };
QPixmap SummaryPicture(Picture picture, int size = 256);

// The about box's logo, 220 × 117.
QPixmap AboutLogo();

// The product logo drawn on the 16 × 16 grid of the painter: the program's icon in the
// desktop menus is painted from it, as a picture and as SVG.
void PaintLogo(QPainter& painter);

} // namespace ConsoleArt
