#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadQtTranslations()
{
    // Qt's widgets and dialogs write dates and numbers as the Chinese interface does, whatever
    // the computer's LANG is; SQL and devices get theirs in the C locale, never from this.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // "qt" is Qt's catalogue of catalogues: it pulls in qtbase and the modules' own.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
