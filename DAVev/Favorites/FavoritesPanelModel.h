#pragma once

#include <QObject>
#include <QString>

namespace tavrix {

// The favourites panel's search text; emptied at every show. Main thread only.
class FavoritesPanelModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &search() const { return m_search; }
    void setSearch(const QString &search)
    {
        m_search = search;
        emit searchChanged();
    }

signals:
    void searchChanged();

private:
    QString m_search;
};

} // namespace tavrix
