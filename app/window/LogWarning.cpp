/*
 * A toolbar, docked by its owner, that shows in a bold word-wrapped label why the result log is
 * not secured. It is hidden while the log is secured. SetSecured alone changes its text and
 * visibility, and Text reads the label back.
 */
#include "app/window/LogWarning.h"

#include "app/texts/ProgramTexts.h"

#include <QDir>
#include <QLabel>

TLogWarning::TLogWarning(QWidget *Parent) : QToolBar(Parent)
{
    setObjectName(QStringLiteral("LogWarning"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("LogWarningText"));
    FLabel->setWordWrap(true);
    FLabel->setStyleSheet(
        QStringLiteral("QLabel { background: #c00000; color: white; font-weight: bold; padding: 4px; }"));
    FLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(FLabel);
    setVisible(false);
}

void TLogWarning::SetSecured(bool Secured, const QString &LogFileName, const QString &Cause)
{
    // When the log is secured, the text is emptied as well as hidden, so Text returns empty;
    // otherwise the message is filled with the log's path in native separators and the cause.
    FLabel->setText(Secured ? QString()
                            : ProgramTexts::sLogNotSecured().arg(QDir::toNativeSeparators(LogFileName), Cause));
    setVisible(!Secured);
}

QString TLogWarning::Text() const
{
    return FLabel->text();
}
