/*
 * Builds the main window's fixed, unmovable toolbar. It holds one fixed-size button per action,
 * then a divider, the bold device-number field, another divider, and a split polling button whose
 * arrow opens an initially empty port menu. It returns the created widgets so the caller can wire
 * them; all of them have the window or the toolbar as parent.
 */
#include "app/window/WindowToolBar.h"

#include "app/window/Icons.h"
#include "app/window/NumberEdit.h"
#include "journal/JournalView.h"

#include <QAction>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Sizes in pixels. The 41-pixel toolbar leaves room around the 31-pixel-high buttons and field.
constexpr int kToolBarHeight = 41;
constexpr int kButtonWidth = 33;
constexpr int kButtonHeight = 31;
constexpr int kDropDownArrowWidth = 14;

QFrame *Divider(int Width)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // Dividers are as tall as the buttons; the caller's width sets the spacing on either side.
    line->setFixedSize(Width, kButtonHeight);
    return line;
}

} // namespace

TWindowToolBar BuildWindowToolBar(QMainWindow &Window, const QList<QAction *> &Buttons, QAction *Polling)
{
    TWindowToolBar built;
    QToolBar *toolBar = built.ToolBar = new QToolBar(&Window);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(kImageSize, kImageSize));
    toolBar->setFixedHeight(kToolBarHeight);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    Window.addToolBar(Qt::TopToolBarArea, toolBar);

    for (QAction *action : Buttons) {
        toolBar->addAction(action);
        // widgetForAction can return null, for example for a separator action, and only an
        // existing button is sized.
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setFixedSize(kButtonWidth, kButtonHeight);
    }
    toolBar->addWidget(Divider(21));

    TNumberEdit *field = built.DeviceNumberEdit = new TNumberEdit(toolBar);
    field->setObjectName(QStringLiteral("DeviceNumberEdit"));
    field->SetEntryRequired(TNumberEditType::wordvalue);
    field->SetDisplayFormat(QStringLiteral("0;-0"));
    field->setFixedSize(77, kButtonHeight);
    QFont font = JournalFont();
    // A pixel size, not a point size, so the field's text keeps its size within the fixed 77×31
    // box.
    font.setPixelSize(16);
    font.setBold(true);
    field->setFont(font);
    toolBar->addWidget(field);
    toolBar->addWidget(Divider(19));

    built.PortMenu = new QMenu(&Window);
    built.PortMenu->setObjectName(QStringLiteral("PortMenu"));
    QToolButton *button = built.PollingButton = new QToolButton(toolBar);
    button->setObjectName(QStringLiteral("PollingButton"));
    button->setDefaultAction(Polling);
    button->setMenu(built.PortMenu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setIconSize(QSize(kImageSize, kImageSize));
    // 33 + 14 = 47 pixels wide, so the icon part matches the other buttons and the arrow is added
    // beside it.
    button->setFixedSize(kButtonWidth + kDropDownArrowWidth, kButtonHeight);
    toolBar->addWidget(button);
    return built;
}
