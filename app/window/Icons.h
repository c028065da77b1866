#pragma once

// The toolbar images, 24 × 24 pixels each, from the program's resources:
// their SVGs in data/icons/toolbar/, rendered at 24 and 48 pixels by
// scripts/render-icons.

#include <QIcon>
#include <QImage>
#include <QList>

class QAction;

enum NivaraImage : int {
    kImageNew = 0,
    kImageOpen = 1,
    kImageSave = 2, // also Save As
    kImagePrint = 3,
    kImageStart = 4, // polling off: pressing starts it
    kImageStop = 5,  // polling on: pressing stops it
    kImageCount = 6,
};

inline constexpr int kImageSize = 24;

// One image at `size` pixels square (24 is the design size; a size other
// than 24 or 48 is scaled from 48); a null image for an index outside 0..5.
// Needs no QGuiApplication.
QImage NivaraIconImage(int index, int size = kImageSize);

// The image as an icon with 24 and 48 pixel versions; a null icon outside
// 0..5. Needs a QGuiApplication.
QIcon NivaraIcon(int index);

// All six icons in toolbar order.
QList<QIcon> ToolbarImages();

// Shows image Index on Action (none for an index outside 0..5) and keeps
// the index with it. Needs a QGuiApplication.
void SetToolbarImage(QAction *Action, int Index);
// The index SetToolbarImage last kept with Action; -1 for none.
int ToolbarImageIndex(const QAction *Action);

// The program's own icon (a drop of milk and a test tube), the sizes the
// desktop theme installs, from the program's resources.
QIcon ApplicationIcon();
inline constexpr int kApplicationIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
