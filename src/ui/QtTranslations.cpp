// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zorelik {

// Loads the Russian qtbase catalogue into a translator parented to the application, which then
// frees it, and installs it only after a successful load.
bool InstallQtTranslations(QCoreApplication& app) {
    auto* qt = new QTranslator(&app);
    if (!qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Left alone, the unused translator would live as long as app.
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

}  // namespace zorelik
