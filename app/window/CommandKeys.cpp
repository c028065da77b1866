/*
 * Sets up keyboard access for the main window. Journal commands get the platform's shortcuts, with
 * fixed fallbacks. Menu texts get ampersand access keys chosen so that no two texts in one list
 * share a letter. F10 and Alt reach the menu bar through a proxy style and a window shortcut.
 */
#include "app/window/CommandKeys.h"

#include <QAction>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>

#include <set>

namespace {

// Qt's styles other than the Windows ones leave Alt's menu bar navigation off.
class TAltNavigationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget,
                  QStyleHintReturn *Return) const override
    {
        // Answering 1 to this one hint turns Alt navigation on over any base style; every other
        // hint goes to the wrapped style.
        if (Hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

} // namespace

QKeySequence StandardKey(QKeySequence::StandardKey Key)
{
    // keyBindings may list several sequences, and the first is taken. The switch is reached only
    // when the platform lists none.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(Key);
    if (!keys.isEmpty())
        return keys.front();
    switch (Key) {
    case QKeySequence::New: return QKeySequence(Qt::CTRL | Qt::Key_N);
    case QKeySequence::Open: return QKeySequence(Qt::CTRL | Qt::Key_O);
    case QKeySequence::Save: return QKeySequence(Qt::CTRL | Qt::Key_S);
    case QKeySequence::SaveAs: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    case QKeySequence::Print: return QKeySequence(Qt::CTRL | Qt::Key_P);
    default: return {};
    }
}

void AssignCommandKeys(const TCommandActions &Actions)
{
    Actions.New->setShortcut(StandardKey(QKeySequence::New));
    Actions.Open->setShortcut(StandardKey(QKeySequence::Open));
    Actions.Save->setShortcut(StandardKey(QKeySequence::Save));
    Actions.SaveAs->setShortcut(StandardKey(QKeySequence::SaveAs));
    Actions.Print->setShortcut(StandardKey(QKeySequence::Print));
    // Polling gets the same fixed key on every platform rather than a standard one.
    Actions.Polling->setShortcut(QKeySequence(kPollingKey));
}

QStringList WithAccessKeys(const QStringList &Texts)
{
    std::set<QChar> taken;
    QStringList marked;
    for (const QString &text : Texts) {
        // Letters are compared upper-cased, so 'o' and 'O' count as one key; characters that are
        // not letters are never chosen.
        const auto isFree = [&](qsizetype i) { return text[i].isLetter() && !taken.count(text[i].toUpper()); };
        qsizetype at = -1;
        // The first pass looks for a free letter at the start of a word; only if it finds none
        // does the second pass take any free letter. For example, after File took F, Format gets
        // "F&ormat".
        for (qsizetype i = 0; i < text.size() && at < 0; ++i)
            if ((i == 0 || text[i - 1].isSpace()) && isFree(i))
                at = i;
        for (qsizetype i = 0; i < text.size() && at < 0; ++i)
            if (isFree(i))
                at = i;
        // A text that already has an & is left as it is and reserves no letter; so is a text with
        // no free letter.
        if (at < 0 || text.contains(QLatin1Char('&'))) {
            marked << text;
            continue;
        }
        taken.insert(text[at].toUpper());
        marked << QString(text).insert(at, QLatin1Char('&'));
    }
    return marked;
}

void AddAccessKeys(const QList<QAction *> &Actions)
{
    QStringList texts;
    for (const QAction *action : Actions)
        texts << action->text();
    const QStringList marked = WithAccessKeys(texts);
    // marked holds one entry per action, in the same order, so the indices match.
    for (qsizetype i = 0; i < Actions.size(); ++i)
        Actions[i]->setText(marked[i]);
}

void ReachMenuBarByKeys(QMenuBar *MenuBar)
{
    // Parented to the window, which deletes it after the menu bar.
    auto *style = new TAltNavigationStyle;
    // setStyle does not take ownership of the style, which is why it needs a parent.
    style->setParent(MenuBar->window());
    MenuBar->setStyle(style);
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), MenuBar->window());
    // The menu bar is the connection's context, so the connection ends when the bar is deleted.
    // The lambda activates the first visible, enabled menu and does nothing if there is none.
    QObject::connect(f10, &QShortcut::activated, MenuBar, [MenuBar] {
        for (QAction *action : MenuBar->actions())
            if (action->isVisible() && action->isEnabled()) {
                MenuBar->setActiveAction(action);
                return;
            }
    });
}
