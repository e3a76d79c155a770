#pragma once

#include <QJsonValue>
#include <QObject>

namespace tavrix::platform {

// The one object a page reaches through QWebChannel: its messages and the settling of the
// async scripts the view runs.
class EnginePageChannel final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void post(const QString &name, const QJsonValue &body);
    Q_INVOKABLE void settle(int id, bool settled, const QJsonValue &value);

signals:
    void posted(const QString &name, const QJsonValue &body);
    void settledScript(int id, bool settled, const QJsonValue &value);
};

} // namespace tavrix::platform
