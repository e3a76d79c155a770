#pragma once

#include "DAVev/Binding/ActionRef.h"
#include "DAVev/Core/AppScanner.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tavrix {

// What one launcher key should do: an installed application, any application, a folder, a
// file, a web address or a built-in feature. Reports the choice (action and label) once and
// does nothing more; the host binds it and closes the window. Fixed size 460 by 560.
class BindingPickerView : public QWidget {
    Q_OBJECT
public:
    enum class Stage { root, apps, web, features };
    enum class Chooser { application, folder, file };

    using OnPick = std::function<void(const ActionRef &action, const QString &label)>;
    // Runs a modal open dialog over the window of `asker`; the chosen path, or nothing when cancelled.
    using Choose = std::function<std::optional<QString>(QWidget &asker, Chooser kind, const QString &message)>;

    struct WebChoice {
        QString address;
        QString label;
    };
    // Trimmed; "https://" in front when there is no "://"; nothing when the address is empty
    // or does not parse to a URL with a host.
    static std::optional<WebChoice> webChoice(const QString &typed);
    // "Alt+" and the key's glyph.
    static QString keyText(const QString &token);
    // The label of an application chosen through the open dialog.
    static QString applicationLabel(const QString &desktopFile);

    BindingPickerView(QString token, QList<AppEntry> apps, OnPick onPick, std::function<void()> onCancel,
                      Choose choose = defaultChooser(), QWidget *parent = nullptr);

    Stage stage() const { return m_stage; }
    void setStage(Stage stage);
    // Back to the root; clears the search, keeps the typed address.
    void back();

    QString query() const;
    void setQuery(const QString &query);
    QList<AppEntry> filteredApps() const;
    QString urlText() const;
    void setUrlText(const QString &text);
    bool urlInvalid() const { return m_urlInvalid; }
    bool canConfirmWeb() const;
    void confirmWeb();

    void pickApp(const AppEntry &entry);
    void pickFeature(const QString &id);
    void chooseApp();
    void chooseFolder();
    void chooseFile();
    void cancel();

    QLineEdit *urlField() const { return m_urlField; }
    QListWidget *appList() const { return m_appList; }
    QListWidget *featureList() const { return m_featureList; }
    QLabel *urlStatus() const { return m_urlStatus; }
    QLabel *headerTitle() const { return m_title; }

    static Choose defaultChooser();

private:
    QWidget *buildRoot();
    QWidget *buildApps();
    QWidget *buildWeb();
    QWidget *buildFeatures();
    void refreshHeader();
    void refreshApps();
    void refreshWebStatus();
    void pick(const ActionRef &action, const QString &label);

    QString m_token;
    QList<AppEntry> m_apps;
    OnPick m_onPick;
    std::function<void()> m_onCancel;
    Choose m_choose;
    Stage m_stage = Stage::root;
    bool m_urlInvalid = false;
    QWidget *m_back = nullptr;
    // Keeps the stage title centred opposite the Back button.
    QWidget *m_balance = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_prompt = nullptr;
    QStackedWidget *m_stages = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_appList = nullptr;
    QLineEdit *m_urlField = nullptr;
    QLabel *m_urlStatus = nullptr;
    QPushButton *m_bind = nullptr;
    QListWidget *m_featureList = nullptr;
};

} // namespace tavrix
