#pragma once

#include "DAVev/Permissions/AppPermission.h"

#include <QWidget>

class QAbstractButton;

namespace tavrix {

class PermissionGateModel;

// The gate's card content (380 × 470, on the panel glass): a coloured header with the
// permission's symbol, its title and explanation, the steps of the settings-only permissions,
// and the primary and later buttons. Rebuilt when the permission or the language changes.
class PermissionGateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 380;
    static constexpr int cardHeight = 470;
    static constexpr int headerHeight = 122;
    static constexpr double cornerRadius = 18;

    explicit PermissionGateView(PermissionGateModel &model, QWidget *parent = nullptr);

    static QString symbol(AppPermission permission);
    static QString primaryKey(AppPermission permission);
    static QString secondaryKey(AppPermission permission);

    QAbstractButton *primaryButton() const { return m_primary; }
    QAbstractButton *secondaryButton() const { return m_secondary; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();

    PermissionGateModel &m_model;
    QAbstractButton *m_primary = nullptr;
    QAbstractButton *m_secondary = nullptr;
};

} // namespace tavrix
