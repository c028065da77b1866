/*
 * Loads toolbar images and the application icon from Qt resources, at 24 and 48 pixels, with the
 * paths built from the size and the image's name. An action remembers which image it shows in a
 * dynamic property, so the index can be read back later.
 */
#include "app/window/Icons.h"

#include <QAction>
#include <QPixmap>

namespace {

const char *const kImageIndexProperty = "ImageIndex";

// The images' files among the program's resources (data/icons/toolbar/,
// rendered from their SVGs by scripts/render-icons), in toolbar order.
const char *const kImageNames[kImageCount] = {"new", "open", "save", "print", "start", "stop"};

QString ImageFile(int index, int size)
{
    // For example, index 3 at size 48 gives ":/icons/toolbar/48/print.png".
    return QStringLiteral(":/icons/toolbar/%1/%2.png").arg(size).arg(QLatin1String(kImageNames[index]));
}

} // namespace

QImage NivaraIconImage(int index, int size)
{
    // An index or size out of range returns a null image before kImageNames is read, so the table
    // is never indexed out of bounds.
    if (index < 0 || index >= kImageCount || size <= 0)
        return {};
    if (size == kImageSize || size == 2 * kImageSize)
        return QImage(ImageFile(index, size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Any other size is scaled smoothly from the 48-pixel file; for example, 32 gives a 32 × 32
    // image. Both branches convert to premultiplied ARGB, so callers always get one format.
    return QImage(ImageFile(index, 2 * kImageSize))
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon NivaraIcon(int index)
{
    if (index < 0 || index >= kImageCount)
        return {};
    QIcon icon;
    // Both files are added with their sizes, so QIcon can pick the one nearest to the size it is
    // drawn at.
    for (int size : {kImageSize, 2 * kImageSize})
        icon.addFile(ImageFile(index, size), QSize(size, size));
    return icon;
}
QList<QIcon> ToolbarImages()
{
    QList<QIcon> icons;
    for (int index = 0; index < kImageCount; ++index)
        icons << NivaraIcon(index);
    return icons;
}

void SetToolbarImage(QAction *Action, int Index)
{
    // The index is kept even when it is out of range, so ToolbarImageIndex returns it; the icon is
    // then left as it was.
    Action->setProperty(kImageIndexProperty, Index);
    if (Index >= 0 && Index < kImageCount)
        Action->setIcon(NivaraIcon(Index));
}

int ToolbarImageIndex(const QAction *Action)
{
    const QVariant index = Action->property(kImageIndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // Adds one file per entry of kApplicationIconSizes, each from the resource folder named after
    // its size.
    for (int size : kApplicationIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1/ru.nivara.Nivara.png").arg(size), QSize(size, size));
    return icon;
}
