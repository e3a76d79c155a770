#pragma once

#include <QObject>
#include <QTranslator>

namespace tavrix {

class LocalizationManager;

// Qt's own texts (the edit menus of text fields, the file chooser) in the app's language: Qt's
// translation of its base module, from Qt's translations folder, follows every language change.
// English needs none, and a language Qt has no translation for keeps Qt's English. Main thread only.
class QtTranslation : public QObject {
    Q_OBJECT
public:
    explicit QtTranslation(LocalizationManager &localization, QObject *parent = nullptr);
    ~QtTranslation() override;

    // Whether a translation is installed for the language now chosen.
    bool isInstalled() const { return m_installed; }

private:
    void follow();

    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace tavrix
