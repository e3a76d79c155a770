#pragma once

#include "DAVev/Authenticator/AuthRow.h"
#include "DAVev/Authenticator/VaultAccount.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QHash>
#include <QListView>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QPainter;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthenticatorStore;
class PointingCursor;

// The authenticator's accounts: favourites and the others under two captions when both are
// shown. Only rows in view are made and painted. The accounts are read from the store when the
// vault, the filter or the query changes; a tick recomputes only the rows in view and repaints
// only the code or ring that changed. The ring's arc moves linearly over a second but is
// repainted only when its end has moved by half a device pixel. A click copies the row's code.
class AuthAccountList : public QListView {
    Q_OBJECT
public:
    static constexpr double copiedSeconds = 1.3;
    static constexpr double crossfadeSeconds = 0.2;
    static constexpr double ringSeconds = 1.0;
    static constexpr int spacing = 2;

    // What the row menu asks the frame for.
    struct Intents {
        std::function<void(const VaultAccount &)> edit;
        std::function<void(const QUuid &)> group;
        std::function<void(const VaultAccount &)> reveal;
        std::function<void(const VaultAccount &)> remove;
    };

    struct Services {
        platform::Scheduler &scheduler;
        std::function<void(const QString &)> copy;
        std::function<bool()> reduceMotion;
    };

    // One line of the list: a section caption or an account.
    struct Line {
        std::optional<QString> caption;
        VaultAccount account;
    };

    AuthAccountList(AuthenticatorStore &store, Services services, Intents intents, QWidget *parent = nullptr);
    ~AuthAccountList() override;

    const QList<Line> &lines() const { return m_lines; }
    int lineOf(const QUuid &id) const;
    QRect rowRect(int line) const;
    // Copies the account's code for the store's tick; nothing for a damaged record.
    void copy(const VaultAccount &account);
    const std::optional<QUuid> &copiedID() const { return m_copiedID; }
    std::unique_ptr<QMenu> menuFor(const VaultAccount &account);
    // Stops what the list animates and ends the copied mark: the panel is going.
    void pause();
    // How many times the store's accounts were read (for the performance tests).
    int reloadCount() const { return m_reloads; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class Rows;
    class Delegate;
    struct RowState {
        AuthRow::Face face;
        double tick = -1; // the store's tick `face` is for
        QString fadingCode;
        double fadeStart = -1;
        double ringFrom = 0;
        double ringTo = 0;
        double ringStart = -1;
        double paintedRing = -1; // the quantised progress last drawn
    };

    void reload();
    void onTick();
    void animate();
    void scheduleAnimation();
    double ringNow(const RowState &state, double now) const;
    double quantised(double progress) const;
    QList<int> linesInView() const;
    RowState &stateOf(int line);
    void paintAccount(QPainter &painter, const QRectF &row, int line);
    void updatePart(const QRectF &part);
    void showMenu(const QPoint &at);

    AuthenticatorStore &m_store;
    Services m_services;
    Intents m_intents;
    QList<Line> m_lines;
    QHash<QUuid, RowState> m_states;
    Rows *m_rows;
    std::unique_ptr<PointingCursor> m_cursor;
    std::optional<QUuid> m_copiedID;
    int m_copyGen = 0;
    int m_hovered = -1;
    int m_reloads = 0;
    // What the paint under way has to draw, in the viewport's coordinates.
    QRegion m_exposed;
    platform::TimerHandle m_animation;
    platform::TimerHandle m_copiedEnd;
};

} // namespace tavrix
