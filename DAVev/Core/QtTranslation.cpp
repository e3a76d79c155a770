#include "DAVev/Core/QtTranslation.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace tavrix {

QtTranslation::QtTranslation(LocalizationManager &localization, QObject *parent) : QObject(parent)
{
    connect(&localization, &LocalizationManager::languageChanged, this, &QtTranslation::follow);
    follow();
}

QtTranslation::~QtTranslation()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

void QtTranslation::follow()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    m_installed = false;
    const QString code = L10n::currentCode();
    if (code == QLatin1String("en"))
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!m_translator.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        Log::event(QStringLiteral("app"), QStringLiteral("no Qt translation for ") + code + QStringLiteral(" in ") + folder);
        return;
    }
    m_installed = QCoreApplication::installTranslator(&m_translator);
}

} // namespace tavrix
