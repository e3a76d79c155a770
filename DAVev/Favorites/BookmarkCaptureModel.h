#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tavrix {

// The capture form's values: address, title, chosen group ("" for none) and the new group
// being typed in place. Every assignment is announced. Main thread only.
class BookmarkCaptureModel : public QObject {
    Q_OBJECT
public:
    struct Prefill {
        QString url;
        QString title;
    };

    using QObject::QObject;

    const QString &url() const { return m_url; }
    const QString &title() const { return m_title; }
    const QString &group() const { return m_group; }
    bool creatingGroup() const { return m_creatingGroup; }
    const QString &newGroupName() const { return m_newGroupName; }

    void setUrl(const QString &url) { assign(m_url, url); }
    void setTitle(const QString &title) { assign(m_title, title); }
    void setGroup(const QString &group) { assign(m_group, group); }
    void setCreatingGroup(bool creating);
    void setNewGroupName(const QString &name) { assign(m_newGroupName, name); }

    // Empties the form, or fills address and title from `prefill`; back to the default group.
    void prepare(const std::optional<Prefill> &prefill);
    // The address trimmed is not empty.
    bool canSave() const { return !m_url.trimmed().isEmpty(); }

signals:
    void changed();

private:
    void assign(QString &field, const QString &value);

    QString m_url;
    QString m_title;
    QString m_group;
    bool m_creatingGroup = false;
    QString m_newGroupName;
};

} // namespace tavrix
