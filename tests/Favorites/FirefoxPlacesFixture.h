#pragma once

#include "tests/Support/FirefoxPlacesSchema.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace tavrix::test {

// A Firefox "places.sqlite" made with Firefox's two bookmark tables and their indexes, in WAL
// mode, with Firefox's roots. Rows written after `checkpoint` stay in the "-wal" file until the
// fixture ends; `holdExclusive` keeps the database locked as a running Firefox does.
class FirefoxPlacesFixture {
public:
    static constexpr qint64 menu = 2, toolbar = 3, tags = 4, unfiled = 5, mobile = 6;

    explicit FirefoxPlacesFixture(const QString &path)
    {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &m_db), SQLITE_OK);
        run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        run(firefoxPlacesSchema);
    }
    ~FirefoxPlacesFixture() { sqlite3_close(m_db); }
    FirefoxPlacesFixture(const FirefoxPlacesFixture &) = delete;
    FirefoxPlacesFixture &operator=(const FirefoxPlacesFixture &) = delete;

    qint64 folder(qint64 parent, int position, const char *title) { return insert(2, parent, position, title, std::nullopt); }
    qint64 bookmark(qint64 parent, int position, const char *title, const QString &url) { return insert(1, parent, position, title, url); }
    void separator(qint64 parent, int position) { insert(3, parent, position, nullptr, std::nullopt); }
    // Everything so far goes into the database file itself.
    void checkpoint() { run("PRAGMA wal_checkpoint(TRUNCATE);"); }
    void holdExclusive() { run("PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; COMMIT;"); }
    void run(const char *sql)
    {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }

    // Statements that add `rows` bookmarks to the unfiled root, each with a place of its own,
    // in plain tables whose statistics claim one row each and whose places have no key: SQLite
    // then joins them by scanning every place for every bookmark, rows² steps (40,000 rows take
    // about a minute).
    static QByteArray slowJoin(int rows)
    {
        return QStringLiteral("CREATE TABLE keyless AS SELECT id, url, guid FROM moz_places;"
                              "DROP TABLE moz_places; ALTER TABLE keyless RENAME TO moz_places;"
                              "INSERT INTO moz_places (id, url, guid) WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r"
                              " LIMIT %1) SELECT 1000000 + n, 'https://s' || n || '.example/', 'slow' || n FROM r;"
                              "INSERT INTO moz_bookmarks (type, fk, parent, position, title, guid) WITH RECURSIVE r(n) AS (SELECT 1"
                              " UNION ALL SELECT n + 1 FROM r LIMIT %1) SELECT 1, 1000000 + n, %2, 1000 + n, 's' || n, 'slowmark' || n FROM r;"
                              "ANALYZE; DELETE FROM sqlite_stat1;"
                              "INSERT INTO sqlite_stat1 VALUES ('moz_places', NULL, '1'), ('moz_bookmarks', NULL, '1');")
            .arg(rows)
            .arg(unfiled)
            .toUtf8();
    }

private:
    qint64 insert(int type, qint64 parent, int position, const char *title, const std::optional<QString> &url)
    {
        qint64 place = 0;
        if (url) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(m_db, "INSERT INTO moz_places (url, guid) VALUES (?, ?)", -1, &statement, nullptr);
            const QByteArray text = url->toUtf8();
            const QByteArray guid = QByteArray::number(++m_guids).rightJustified(12, 'p');
            sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
            sqlite3_finalize(statement);
            place = sqlite3_last_insert_rowid(m_db);
        }
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO moz_bookmarks (type, fk, parent, position, title, guid) VALUES (?, ?, ?, ?, ?, ?)", -1,
                           &statement, nullptr);
        const QByteArray guid = QByteArray::number(++m_guids).rightJustified(12, 'b');
        sqlite3_bind_int(statement, 1, type);
        if (url)
            sqlite3_bind_int64(statement, 2, place);
        sqlite3_bind_int64(statement, 3, parent);
        sqlite3_bind_int(statement, 4, position);
        if (title)
            sqlite3_bind_text(statement, 5, title, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 6, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
        return sqlite3_last_insert_rowid(m_db);
    }

    sqlite3 *m_db = nullptr;
    int m_guids = 0;
};

} // namespace tavrix::test
