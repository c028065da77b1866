/*
 * Installs Qt's own qtbase translation for the given locale while the object lives, and removes it
 * again on destruction. For the C locale nothing is loaded.
 */
#include "app/texts/QtTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

TQtTranslations::TQtTranslations(const QLocale &Locale, const QString &Folder)
{
    if (Locale.language() == QLocale::C)
        return;
    // qtbase holds the widgets' and the print dialogs' texts.
    auto translator = std::make_unique<QTranslator>();
    // FTranslator is set only when both loading and installing succeed, so the destructor removes
    // only a translator that was actually installed.
    if (translator->load(Locale, QStringLiteral("qtbase"), QStringLiteral("_"), Folder) &&
        QCoreApplication::installTranslator(translator.get()))
        FTranslator = std::move(translator);
}

TQtTranslations::~TQtTranslations()
{
    if (FTranslator)
        QCoreApplication::removeTranslator(FTranslator.get());
}
