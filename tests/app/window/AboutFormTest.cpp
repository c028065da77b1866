/*
 * Tests the about window and the toolbar images against a real, shown form. The fixture swaps the
 * global link opener for a recorder before each test and restores the previous one afterwards. It
 * also shows an owner widget that every form is parented to. Tests read texts, pixel places,
 * focus, cursors and rendered colours off the form, and drive ShowAboutForm through a zero-delay
 * timer that closes the modal form from inside its loop. Two pixel counters turn rendered images
 * into numbers, so that colour can be checked with simple thresholds.
 */
#include "app/window/AboutForm.h"
#include "app/window/Icons.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Lets gtest print QString values in quotes in failure messages instead of as raw bytes.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Counts pixels that are strongly blue: blue above 150 with red and green both under 100. For
// example (0, 0, 255) counts, while (128, 128, 255) or a grey does not.
int bluePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > 150 && c.red() < 100 && c.green() < 100 ? 1 : 0;
        }
    }
    return count;
}

// Records the links the window asks to open (the URL, whose window owns the
// request, whether the shell shows itself), instead of starting programs.
class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetAboutUrlOpener hands back the opener it replaces, which TearDown puts back. The
        // recorder folds the owner and shown flags into one string per request, so one list
        // comparison checks all three. Owner is compared with the fixture's owner widget, not with
        // the about form.
        previous = SetAboutUrlOpener([this](const TLinkRequest &link) {
            opened << link.Url.toString() + (link.Owner == &owner ? " owned by the window" : "") +
                          (link.Shown ? "" : " hidden");
        });
        // The owner gets a fixed frame and is shown, so the centring check in the modal test has a
        // real geometry to compare with.
        owner.setGeometry(100, 80, 756, 527);
        owner.show();
    }
    // Restoring matters because the opener is global state that later tests would otherwise still
    // see.
    void TearDown() override { SetAboutUrlOpener(previous); }

    QStringList opened;
    UrlOpener previous;
    QWidget owner;
};

TEST_F(AboutWindow, TextsAndPlaces)
{
    TAboutForm form(&owner);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(form.size(), QSize(444, 228));
    EXPECT_EQ(form.lblProgName->text(), QStringLiteral("Регистрация измерений молока"));
    EXPECT_EQ(form.lblCompanyName->text(), QStringLiteral("ООО «Нивара Лаб»"));
    EXPECT_EQ(form.lblTel->text(), QStringLiteral("Тел./факс: (000) 555-01-23"));
    EXPECT_EQ(form.lblSite->text(), QStringLiteral("www.nivara.test"));
    EXPECT_EQ(form.lblemail->text(), QStringLiteral("info@nivara.test"));
    EXPECT_EQ(form.OkButton->text(), "OK");

    // Places are fixed pixel rectangles with no layout. The labels' positions below are relative
    // to CompanyBox, their parent.
    EXPECT_EQ(form.CompanyBox->geometry(), QRect(16, 8, 409, 169));
    EXPECT_TRUE(form.CompanyBox->title().isEmpty());
    EXPECT_EQ(form.Picture->geometry(), QRect(8, 8, 150, 137));
    // The pixmap keeps its own height, 134, three pixels short of the 137-high label.
    EXPECT_EQ(form.Picture->pixmap().size(), QSize(150, 134));
    EXPECT_EQ(form.OkButton->geometry(), QRect(176, 190, 75, 25));
    struct Place {
        QLabel *label;
        QPoint at;
    };
    // For each label the loop checks the parent, the position and the bold font, and that the
    // right edge stays at least 4 pixels inside the box. With the box 409 wide, a right edge of
    // 405 passes and 406 fails.
    for (const Place &p :
         {Place{form.lblProgName, {176, 24}}, Place{form.lblCompanyName, {176, 64}}, Place{form.lblTel, {176, 96}},
          Place{form.lblSite, {176, 132}}, Place{form.lblemail, {296, 132}}}) {
        EXPECT_EQ(p.label->parentWidget(), form.CompanyBox);
        EXPECT_EQ(p.label->pos(), p.at) << p.label->text().toStdString();
        EXPECT_TRUE(p.label->font().bold());
        // Each text must be seen whole: inside the frame, links side by side.
        EXPECT_LE(p.label->geometry().right(), form.CompanyBox->width() - 4) << p.label->text().toStdString();
    }
    // The site link must end left of where the email link starts, so the two never overlap.
    EXPECT_LT(form.lblSite->geometry().right(), form.lblemail->x());
    form.show();
    for (QLabel *link : {form.lblSite, form.lblemail}) {
        EXPECT_TRUE(link->font().underline());
        // More than 20 strongly blue pixels shows a link is painted in a link colour. The program
        // name must have none, so blue used for all labels would fail.
        EXPECT_GT(bluePixels(link->grab().toImage()), 20) << "links are drawn in blue";
    }
    EXPECT_EQ(bluePixels(form.lblProgName->grab().toImage()), 0);
    EXPECT_FALSE(form.lblProgName->font().underline());
}

TEST_F(AboutWindow, OnlyOkTakesTheFocusAndEscDoesNotClose)
{
    TAboutForm form(&owner);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Focus can only land on OkButton because every other child has NoFocus, which the loop
    // verifies; Tab therefore has nowhere else to go.
    EXPECT_EQ(QApplication::focusWidget(), form.OkButton);
    for (QWidget *child : form.findChildren<QWidget *>()) {
        if (child != form.OkButton) {
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
        }
    }
    QTest::keyClick(&form, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.OkButton);

    // Unlike a plain QDialog, whose Escape rejects and hides it, the form must stay visible here.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());

    // Return activates the default OK button, which accepts; result() then reads Accepted.
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(AboutWindow, SpaceAndCloseBoxCloseIt)
{
    TAboutForm byButton(&owner);
    byButton.show();
    // Space is sent to the button itself, since a focused push button clicks on Space.
    QTest::keyClick(byButton.OkButton, Qt::Key_Space);
    EXPECT_FALSE(byButton.isVisible());

    TAboutForm byCloseBox(&owner);
    byCloseBox.show();
    // close() returns true only when the close event is accepted, so the form must not refuse it.
    EXPECT_TRUE(byCloseBox.close());
    EXPECT_FALSE(byCloseBox.isVisible());
}

TEST_F(AboutWindow, LinksOpenMailAndSiteAndLeaveTheWindowOpen)
{
    TAboutForm form(&owner);
    form.show();
    // Left on email, left on site, right on site, left on the program name: only the first two may
    // be recorded. So the right button and non-link labels do nothing, and the record keeps click
    // order. The mail link goes with the owner and hidden; the site has neither flag.
    QTest::mouseClick(form.lblemail, Qt::LeftButton);
    QTest::mouseClick(form.lblSite, Qt::LeftButton);
    QTest::mouseClick(form.lblSite, Qt::RightButton);
    QTest::mouseClick(form.lblProgName, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({QStringLiteral("mailto:info@nivara.test owned by the window hidden"),
                                   QStringLiteral("http://www.nivara.test")}));
    EXPECT_TRUE(form.isVisible());

    // A press that is released away from the link is no click.
    opened.clear();
    QTest::mousePress(form.lblSite, Qt::LeftButton);
    // The release is at (-20, -20) relative to the label, outside it, so the link must act on a
    // release over itself, not on the press.
    QTest::mouseRelease(form.lblSite, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutWindow, HandCursorOnlyOverTheLinks)
{
    TAboutForm form(&owner);
    // The hand cursor is set on the link labels themselves. The form, the box, the picture, the
    // name label and the button keep the arrow.
    for (QWidget *link : {static_cast<QWidget *>(form.lblSite), static_cast<QWidget *>(form.lblemail)})
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    for (QWidget *other :
         {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.CompanyBox), static_cast<QWidget *>(form.Picture),
          static_cast<QWidget *>(form.lblProgName), static_cast<QWidget *>(form.OkButton)})
        EXPECT_EQ(other->cursor().shape(), Qt::ArrowCursor) << other->metaObject()->className();

    // Closing with Return while the pointer rests on a link: the hand stays
    // with the link and does not spill over to the main window.
    form.show();
    // The pointer rests on a link as Return closes the form. Both the application override stack
    // and the owner's own cursor are checked, since either could keep the hand.
    QTest::mouseMove(form.lblSite);
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(owner.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AboutWindow, EachOpeningIsANewModalWindowDestroyedOnClose)
{
    QList<QPointer<TAboutForm>> seen;
    QStringList titles;
    // The timer is queued before ShowAboutForm is called and fires inside the modal loop. It finds
    // the form as the active modal widget, records it and presses Return, so it has run by the
    // time ShowAboutForm returns. An ASSERT_NE inside the lambda leaves only the lambda.
    auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TAboutForm *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            seen << form;
            titles << form->windowTitle() + "|" + form->lblProgName->text();
            EXPECT_EQ(form->parentWidget(), &owner);
            // The form's centre must be within 4 pixels, measured as a Manhattan distance, of the
            // owner's centre: offsets of 2 and 2 pass, 3 and 2 fail.
            EXPECT_LE((form->geometry().center() - owner.geometry().center()).manhattanLength(), 4);
            QTest::keyClick(form, Qt::Key_Return);
        });
    };
    closeWhenShown();
    ShowAboutForm(&owner);
    ASSERT_EQ(seen.size(), 1);
    // A QPointer turns null once its object is deleted, so isNull shows the form was destroyed on
    // close, not merely hidden.
    EXPECT_TRUE(seen[0].isNull()) << "destroyed when closed";

    closeWhenShown();
    ShowAboutForm(&owner);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].isNull());
    // Equal texts on two separate, already destroyed forms show each opening builds a fresh form;
    // none is left as a child of the owner.
    EXPECT_EQ(titles[0], titles[1]);
    EXPECT_TRUE(owner.findChildren<TAboutForm *>().isEmpty());
}

// Saves the window's picture when NIVARA_SCREENSHOT_DIR names a folder.
TEST_F(AboutWindow, RendersItsPicture)
{
    TAboutForm form(&owner);
    form.show();
    const QImage shot = form.grab().toImage();
    // Dividing by devicePixelRatio keeps the check at 444 by 228 on high-DPI screens, where grab
    // returns more pixels.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(444, 228));
    const QImage picture = AboutPicture();
    // The bottom-left pixel of the picture must be fully transparent.
    EXPECT_EQ(picture.pixelColor(0, picture.height() - 1).alpha(), 0) << "transparent background";
    if (const QString folder = qEnvironmentVariable("NIVARA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(folder).filePath("about.png")));
        // The toolbar images at their own size above their double size,
        // magnified so that single pixels can be judged.
        QImage icons(kImageCount * 52, 80, QImage::Format_ARGB32_Premultiplied);
        icons.fill(Qt::white);
        QPainter painter(&icons);
        for (int i = 0; i < kImageCount; ++i) {
            painter.drawImage(i * 52 + 12, 2, NivaraIconImage(i));
            painter.drawImage(i * 52 + 2, 30, NivaraIconImage(i, 48));
        }
        painter.end();
        // QImage::scaled defaults to fast transformation, so each pixel becomes a sharp 3 by 3
        // block instead of being smoothed.
        icons = icons.scaled(icons.size() * 3);
        EXPECT_TRUE(icons.save(QDir(folder).filePath("icons.png")));
    }
}

// The share of an image's visible pixels that are mainly of one colour.
double shareOf(const QImage &image, bool (*isColour)(const QColor &))
{
    // Pixels with alpha below 128 are left out of both counts, so transparent corners do not
    // dilute the share. An image with no visible pixel gives 0 instead of dividing by zero; 340
    // green out of 400 visible gives 0.85.
    int visible = 0, matching = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++visible;
            matching += isColour(c) ? 1 : 0;
        }
    }
    return visible ? double(matching) / visible : 0;
}

TEST(ToolbarImages, SixDistinctImagesWithStartGreenAndStopRed)
{
    const QList<QIcon> icons = ToolbarImages();
    ASSERT_EQ(icons.size(), kImageCount);
    for (int i = 0; i < kImageCount; ++i) {
        EXPECT_FALSE(icons[i].isNull());
        EXPECT_EQ(icons[i].pixmap(24).size(), QSize(24, 24));
        const QImage image = NivaraIconImage(i);
        EXPECT_EQ(image.size(), QSize(24, 24));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corner left clear, index " << i;
        // With an always-true predicate the share is above 0 only when at least one pixel is at
        // least half opaque, so no image may be blank.
        EXPECT_GT(shareOf(image, [](const QColor &) { return true; }), 0);
        // Each image is compared with every earlier one, so any two equal images fail.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(image, NivaraIconImage(j)) << i << " vs " << j;
    }
    // A pixel counts as green when its green exceeds its red by more than 60: (40, 180, 40)
    // counts, (120, 160, 40) does not. Red is the mirror rule, and both images need a share above
    // 0.8.
    auto green = [](const QColor &c) { return c.green() > c.red() + 60; };
    auto red = [](const QColor &c) { return c.red() > c.green() + 60; };
    EXPECT_GT(shareOf(NivaraIconImage(kImageStart), green), 0.8);
    EXPECT_GT(shareOf(NivaraIconImage(kImageStop), red), 0.8);
    // One past the last index and -1 must give null results instead of being clamped to a valid
    // image.
    EXPECT_TRUE(NivaraIconImage(kImageCount).isNull());
    EXPECT_TRUE(NivaraIcon(-1).isNull());
}

} // namespace
