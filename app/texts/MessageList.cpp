/*
 * Builds message lists capped at kListed items plus a count of the rest, and cuts quoted text
 * short with an ellipsis.
 */
#include "app/texts/MessageList.h"

#include "app/texts/ProgramTexts.h"

void TMessageList::Add(const QString &Item)
{
    if (FListed.size() < kListed)
        FListed << Item;
    else
        ++FMore;
}

QString TMessageList::Text(const QStringList &Listed, qsizetype More, const QString &Separator)
{
    QString text = Listed.join(Separator);
    if (More > 0)
        text += Separator + ProgramTexts::sListMore().arg(More);
    return text;
}

QString Abridged(const QString &Text, qsizetype MaxCharacters)
{
    if (Text.size() <= MaxCharacters)
        return Text;
    qsizetype keep = MaxCharacters;
    // A high surrogate left last would lose its low half, so it is dropped too.
    if (keep > 0 && Text[keep - 1].isHighSurrogate())
        --keep;
    return Text.left(keep) + u'…';
}
