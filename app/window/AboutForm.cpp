/*
 * Builds the fixed-size About dialog: a framed group holding a painted picture, the program and
 * company texts and two clickable link labels, plus an OK button. Each dialog copies the
 * process-wide URL opener when it is constructed, so SetAboutUrlOpener affects only dialogs
 * created after the call. A click travels from TLinkLabel's clicked signal to a slot, which builds
 * a TLinkRequest and hands it to that copy. ShowAboutForm creates one dialog per call, runs it
 * modally and deletes it.
 */
#include "app/window/AboutForm.h"

#include "app/texts/ProgramTexts.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

// A function-local static, so the default opener OpenLink is in place on first use; the returned
// reference lets SetAboutUrlOpener swap it in place.
UrlOpener &urlOpener()
{
    static UrlOpener opener = OpenLink;
    return opener;
}

// The classic dialog font, with look-alikes where it is not installed.
QFont dialogFont(bool bold, bool underline = false)
{
    QFont font;
    // Qt uses the first of these families that is installed, in this order.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// Moves the label first, then sizes it to its text, so it keeps its text's natural size; labels
// never take keyboard focus.
QLabel *placeLabel(QLabel *label, int left, int top)
{
    label->move(left, top);
    label->adjustSize();
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

TLinkLabel *linkLabel(const char *text, QWidget *parent, int left, int top)
{
    auto *label = new TLinkLabel(QString::fromLatin1(text), parent);
    label->setFont(dialogFont(true, true));
    // Blue on the WindowText role, with the foreground role set to it, so the bold underlined text
    // is drawn in blue.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setForegroundRole(QPalette::WindowText);
    label->setCursor(Qt::PointingHandCursor);
    placeLabel(label, left, top);
    return label;
}

} // namespace

UrlOpener SetAboutUrlOpener(UrlOpener opener)
{
    // Returns the old opener, so a test can install a recorder and later restore the previous
    // opener with a second call.
    return std::exchange(urlOpener(), std::move(opener));
}

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Remembers only a left press. Any other button clears the flag, so a right press followed by
    // a left release is not a click.
    FPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs the press and the release both on the left button, with the release inside the
    // label; pressing, dragging off and releasing outside gives no click.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    event->accept();
    if (click)
        emit clicked();
}

TAboutForm::TAboutForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
    , FOpenUrl(urlOpener())
{
    // Fixed size and absolute geometry throughout, with no layouts: every position below is in
    // pixels inside the dialog or the group box.
    setFixedSize(444, 228);
    setFont(dialogFont(true));
    setWindowTitle(ProgramTexts::sAbout());

    CompanyBox = new QGroupBox(this);
    CompanyBox->setGeometry(16, 8, 409, 169);
    CompanyBox->setFocusPolicy(Qt::NoFocus);

    Picture = new QLabel(CompanyBox);
    Picture->setGeometry(8, 8, 150, 137);
    Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 150 × 134 picture sits in a 150 × 137 label; top-left alignment leaves the three spare
    // rows below it.
    Picture->setPixmap(QPixmap::fromImage(AboutPicture()));
    Picture->setFocusPolicy(Qt::NoFocus);

    lblProgName = placeLabel(new QLabel(ProgramTexts::sProgramTitle(), CompanyBox), 176, 24);
    lblCompanyName = placeLabel(new QLabel(ProgramTexts::sCompanyName(), CompanyBox), 176, 64);
    lblTel = placeLabel(new QLabel(ProgramTexts::sCompanyPhone(), CompanyBox), 176, 96);
    // Both link labels sit on the same row, 120 pixels apart, and show the constants from the
    // header.
    lblSite = linkLabel(kMakerSite, CompanyBox, 176, 132);
    lblemail = linkLabel(kMakerEmail, CompanyBox, 296, 132);
    connect(lblSite, &TLinkLabel::clicked, this, &TAboutForm::lblSiteClick);
    connect(lblemail, &TLinkLabel::clicked, this, &TAboutForm::lblemailClick);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setGeometry(176, 190, 75, 25);
    OkButton->setDefault(true);
    OkButton->setFocusPolicy(Qt::StrongFocus);
    // OK is the default button and takes focus, so Enter closes the dialog through accept.
    OkButton->setFocus();
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::lblemailClick()
{
    // Nothing happens while the opener is empty. The mailto URL is built from the label's text, so
    // it is exactly the address shown; the request passes the owner, or else this dialog, as its
    // widget.
    if (FOpenUrl)
        FOpenUrl({QUrl(QStringLiteral("mailto:") + lblemail->text()), parentWidget() ? parentWidget() : this, false});
}

void TAboutForm::lblSiteClick()
{
    if (FOpenUrl)
        FOpenUrl({QUrl(QStringLiteral("http://") + lblSite->text()), nullptr, true});
}

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // Only OK and the close box close this window; Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event keeps it from QDialog's handler, which would reject the dialog on
        // Esc; Esc with a modifier still goes through.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QImage AboutPicture()
{
    // Premultiplied ARGB filled with transparent first, so the unpainted corners show the dialog's
    // background.
    QImage image(150, 134, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor outline(0x30, 0x40, 0x58);
    const QColor steel(0xc4, 0xcc, 0xd6);
    const QColor shine(0xee, 0xf2, 0xf6);
    const QColor milk(0xff, 0xfd, 0xf4);
    const QColor glass(0xd8, 0xec, 0xfa);
    const QColor accent(0x2a, 0x6c, 0xc0);
    const QColor meadow(0x5c, 0xa8, 0x48);

    // The meadow the can stands on.
    p.setPen(Qt::NoPen);
    p.setBrush(meadow);
    p.drawEllipse(QRectF(4, 116, 142, 16));

    // A milk can: body, shoulders, neck, lid, handles, a blue band.
    QPainterPath can;
    // The outline runs up the left side of the body, curves in to the neck between x 44 and 72,
    // and comes back down the right side; closeSubpath adds the bottom edge.
    can.moveTo(22, 124);
    can.lineTo(22, 62);
    can.cubicTo(22, 52, 40, 46, 44, 38);
    can.lineTo(44, 28);
    can.lineTo(72, 28);
    can.lineTo(72, 38);
    can.cubicTo(76, 46, 94, 52, 94, 62);
    can.lineTo(94, 124);
    can.closeSubpath();
    p.setPen(QPen(outline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(steel);
    p.drawPath(can);

    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(30, 64, 9, 54), 4, 4);
    p.setBrush(accent);
    p.drawRect(QRectF(23, 84, 70, 10));

    p.setPen(QPen(outline, 2));
    p.setBrush(steel);
    p.drawRoundedRect(QRectF(38, 18, 40, 11), 4, 4);
    p.drawRoundedRect(QRectF(53, 10, 10, 9), 3, 3);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. Each handle is half an ellipse: the left one starts at
    // 90° and sweeps 180° to face left, the right one starts at -90° to face right.
    p.drawArc(QRectF(12, 58, 16, 22), 90 * 16, 180 * 16);
    p.drawArc(QRectF(88, 58, 16, 22), -90 * 16, 180 * 16);

    // A test tube with milk, leaning on the can.
    p.save();
    // The tube is drawn in its own coordinates, with the origin at (122, 70) and a 12° clockwise
    // tilt; save and restore keep the tilt off the drop drawn below.
    p.translate(122, 70);
    p.rotate(12);
    QPainterPath tube;
    tube.moveTo(-9, -56);
    tube.lineTo(-9, 34);
    // Sweeping 180° from 180° on an 18-pixel square draws the lower half circle, the tube's
    // rounded bottom from x -9 to 9.
    tube.arcTo(QRectF(-9, 25, 18, 18), 180, 180);
    tube.lineTo(9, -56);
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawPath(tube);
    QPainterPath sample;
    // The milk fills the same shape from y -6 down. The glass outline is stroked after it, so the
    // outline stays on top.
    sample.moveTo(-9, -6);
    sample.lineTo(-9, 34);
    sample.arcTo(QRectF(-9, 25, 18, 18), 180, 180);
    sample.lineTo(9, -6);
    sample.closeSubpath();
    p.setBrush(milk);
    p.drawPath(sample);
    p.setPen(QPen(outline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tube);
    p.drawLine(QPointF(-12, -56), QPointF(12, -56));
    p.setPen(QPen(accent, 1.5));
    // Draws five marks, 15 apart, at y -40, -25, -10, 5 and 20.
    for (int mark = -40; mark <= 20; mark += 15)
        p.drawLine(QPointF(2, mark), QPointF(9, mark));
    p.restore();

    // A drop of milk falling towards the tube.
    QPainterPath drop;
    drop.moveTo(112, 2);
    drop.cubicTo(118, 12, 124, 18, 124, 24);
    // The drop's round bottom is the half circle of a 24-pixel square, from 0° sweeping -180°,
    // between the two curves that meet at the tip (112, 2).
    drop.arcTo(QRectF(100, 12, 24, 24), 0, -180);
    drop.cubicTo(100, 18, 106, 12, 112, 2);
    p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(milk);
    p.drawPath(drop);
    return image;
}

void ShowAboutForm(QWidget *owner)
{
    // Guarded, so that a window already destroyed along with its owner is not
    // deleted a second time.
    QPointer<TAboutForm> form = new TAboutForm(owner);
    // exec runs a local event loop until OK or the close box ends the dialog.
    form->exec();
    delete form.data();
}
