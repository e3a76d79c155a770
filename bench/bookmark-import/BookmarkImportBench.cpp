// The bookmark import against the sqlite3 command, in the same run. A home is made once, not
// timed: a Firefox profile (profiles.ini, a WAL-mode places.sqlite with Firefox's tables and
// indexes) and a Chromium Default/Bookmarks, each with the same 10,000 bookmarks in 600 folders
// nested up to 8 deep, a fifth of them with queries and non-ASCII titles. One untimed warm-up,
// then seven rounds of each contender, every one a child process measured with wait4 (wall
// time, peak RSS); every import's document is checked.
//   tavrix-bookmark-import-bench
#include "bench/Median.h"
#include "bench/SpawnAndWait.h"
#include "tests/Support/FirefoxPlacesSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace tavrix;

namespace {

constexpr int bookmarkCount = 10000;
constexpr int folderCount = 600;
constexpr int nesting = 8;
constexpr int rounds = 7;
const char *const anchorQuery = "SELECT b.id, b.parent, b.type, b.position, b.title, p.url FROM moz_bookmarks b "
                                "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position";

// Folder k is the (k mod 8)-th link of a chain of eight; bookmark i sits in folder
// (i mod 601) - 1, or directly on the toolbar for -1.
int folderParent(int folder)
{
    return folder % nesting == 0 ? -1 : folder - 1;
}
int bookmarkFolder(int bookmark)
{
    return bookmark % (folderCount + 1) - 1;
}
QString folderTitle(int folder)
{
    return QStringLiteral("Folder %1").arg(folder);
}
QString bookmarkTitle(int bookmark)
{
    return bookmark % 5 == 0 ? QStringLiteral("Lesezeichen %1 — 书签 ü").arg(bookmark) : QStringLiteral("Page %1").arg(bookmark);
}
QString bookmarkURL(int bookmark)
{
    const QString url = QStringLiteral("https://site%1.example/page/%2").arg(bookmark % 97).arg(bookmark);
    return bookmark % 5 == 0 ? url + QStringLiteral("?q=%1&lang=de#top").arg(bookmark) : url;
}

void sql(sqlite3 *db, const char *statement)
{
    char *message = nullptr;
    if (sqlite3_exec(db, statement, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown";
        sqlite3_free(message);
        throw std::runtime_error("places.sqlite: " + text);
    }
}

// Firefox's two bookmark tables, their indexes and its roots.
void createPlaces(sqlite3 *db)
{
    sql(db, "PRAGMA journal_mode=WAL;");
    sql(db, tavrix::test::firefoxPlacesSchema);
}

class PlacesWriter {
public:
    explicit PlacesWriter(sqlite3 *db) : m_db(db)
    {
        sqlite3_prepare_v2(db, "INSERT INTO moz_places (id, url, title, guid) VALUES (?, ?, ?, ?)", -1, &m_place, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &m_mark, nullptr);
    }
    ~PlacesWriter()
    {
        sqlite3_finalize(m_place);
        sqlite3_finalize(m_mark);
    }
    PlacesWriter(const PlacesWriter &) = delete;
    PlacesWriter &operator=(const PlacesWriter &) = delete;

    // Places get ids from 1, bookmarks and folders from 100.
    void write(int type, qint64 id, std::optional<qint64> place, qint64 parent, const QString &title, const std::optional<QString> &url)
    {
        if (place)
            step(m_place, {*place}, {*url, title, QStringLiteral("p%1").arg(*place, 11, 10, QLatin1Char('0'))});
        std::vector<qint64> numbers{id, type, place.value_or(0), parent, m_positions[parent]++};
        step(m_mark, numbers, {title, QStringLiteral("b%1").arg(id, 11, 10, QLatin1Char('0'))}, !place);
    }

private:
    void step(sqlite3_stmt *statement, const std::vector<qint64> &numbers, const QStringList &texts, bool nullPlace = false)
    {
        sqlite3_reset(statement);
        int column = 1;
        for (std::size_t index = 0; index < numbers.size(); ++index, ++column) {
            if (nullPlace && index == 2)
                sqlite3_bind_null(statement, column);
            else
                sqlite3_bind_int64(statement, column, numbers[index]);
        }
        for (const QString &text : texts) {
            const QByteArray bytes = text.toUtf8();
            sqlite3_bind_text(statement, column++, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(std::string("places.sqlite: ") + sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_place = nullptr;
    sqlite3_stmt *m_mark = nullptr;
    QHash<qint64, qint64> m_positions;
};

void writeFirefoxProfile(const QString &home)
{
    const QString root = home + QStringLiteral("/.mozilla/firefox");
    QDir().mkpath(root + QStringLiteral("/bench.default"));
    QFile ini(root + QStringLiteral("/profiles.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write profiles.ini");
    ini.write("[Profile0]\nName=default\nIsRelative=1\nPath=bench.default\nDefault=1\n");
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(root + QStringLiteral("/bench.default/places.sqlite")).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create places.sqlite");
    createPlaces(db);
    sql(db, "BEGIN");
    {
        PlacesWriter writer(db);
        constexpr qint64 toolbar = 3;
        const auto folderId = [](int folder) { return folder < 0 ? toolbar : 100 + folder; };
        for (int folder = 0; folder < folderCount; ++folder)
            writer.write(2, folderId(folder), std::nullopt, folderId(folderParent(folder)), folderTitle(folder), std::nullopt);
        for (int bookmark = 0; bookmark < bookmarkCount; ++bookmark)
            writer.write(1, 100 + folderCount + bookmark, bookmark + 1, folderId(bookmarkFolder(bookmark)), bookmarkTitle(bookmark),
                         bookmarkURL(bookmark));
    }
    sql(db, "COMMIT");
    sqlite3_close(db);
}

void writeChromiumBookmarks(const QString &home)
{
    std::vector<QJsonArray> children(folderCount);
    QJsonArray bar;
    for (int bookmark = 0; bookmark < bookmarkCount; ++bookmark) {
        const QJsonObject entry{{"type", "url"}, {"name", bookmarkTitle(bookmark)}, {"url", bookmarkURL(bookmark)}};
        const int folder = bookmarkFolder(bookmark);
        (folder < 0 ? bar : children[std::size_t(folder)]).append(entry);
    }
    // The innermost folders first, so that each is whole when its parent takes it.
    for (int folder = folderCount - 1; folder >= 0; --folder) {
        const QJsonObject entry{{"type", "folder"}, {"name", folderTitle(folder)}, {"children", children[std::size_t(folder)]}};
        const int parent = folderParent(folder);
        if (parent < 0)
            bar.prepend(entry);
        else
            children[std::size_t(parent)].prepend(entry);
    }
    const QJsonObject empty{{"type", "folder"}, {"name", "Other"}, {"children", QJsonArray()}};
    const QJsonObject roots{{"bookmark_bar", QJsonObject{{"type", "folder"}, {"name", "Bookmarks bar"}, {"children", bar}}},
                            {"other", empty},
                            {"synced", empty}};
    const QString folder = home + QStringLiteral("/.config/chromium/Default");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Bookmarks"));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write Bookmarks");
    file.write(QJsonDocument(QJsonObject{{"roots", roots}, {"version", 1}}).toJson());
}

QSet<QString> expectedGroups()
{
    QSet<QString> groups;
    for (int bookmark = 0; bookmark < bookmarkCount; ++bookmark)
        groups.insert(bookmarkFolder(bookmark) < 0 ? QString() : folderTitle(bookmarkFolder(bookmark)));
    return groups;
}

// Every bookmark in the document, each in its folder's group.
bool documentHoldsTheImport(const QString &dataHome)
{
    QFile file(dataHome + QStringLiteral("/Tavrix/favorites.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray favorites = QJsonDocument::fromJson(file.readAll()).object().value("favorites").toArray();
    QSet<QString> groups;
    for (const QJsonValue &favorite : favorites)
        groups.insert(favorite.toObject().value("group").toString());
    return favorites.size() == bookmarkCount && groups == expectedGroups();
}

struct Run {
    bool checked = false;
    double wall = 0;
    double peakMegabytes = 0;
    double read = 0;
    double total = 0;
    double growth = 0;
};

QStringList runnerEnvironment(const QString &home, const QString &dataHome)
{
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const QString &entry) { return entry.startsWith("HOME=") || entry.startsWith("XDG_"); }),
                      environment.end());
    return environment << QStringLiteral("HOME=") + home << QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config")
                       << QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/.cache") << QStringLiteral("XDG_DATA_HOME=") + dataHome;
}

Run runOurs(const QString &browser, const QString &home, const QString &work, int round)
{
    Run run;
    const QString dataHome = QDir(work).filePath(QStringLiteral("data-%1-%2").arg(browser).arg(round));
    const QString log = QDir(work).filePath(QStringLiteral("%1-%2.log").arg(browser).arg(round));
    if (!bench::spawnAndWait({QStringLiteral(TAVRIX_BOOKMARK_IMPORT_RUN), browser}, runnerEnvironment(home, dataHome), run.wall,
                             run.peakMegabytes, log))
        return run;
    QFile output(log);
    output.open(QIODevice::ReadOnly);
    bool complete = false;
    for (const QByteArray &line : output.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.front() == "read")
            run.read = words.value(1).toDouble();
        else if (words.front() == "total")
            run.total = words.value(1).toDouble();
        else if (words.front() == "growth")
            run.growth = words.value(1).toDouble();
        else if (words.front() == "added")
            complete = words.value(1).toInt() == bookmarkCount && words.value(3).toInt() == 0;
    }
    run.checked = complete && documentHoldsTheImport(dataHome);
    QDir(dataHome).removeRecursively();
    return run;
}

Run runAnchor(const QString &sqlite3Program, const QString &places)
{
    Run run;
    run.checked = bench::spawnAndWait({sqlite3Program, QStringLiteral("-readonly"), places, QString::fromLatin1(anchorQuery)},
                                      QProcessEnvironment::systemEnvironment().toStringList(), run.wall, run.peakMegabytes,
                                      QStringLiteral("/dev/null"));
    return run;
}

// Median, min–max of one figure of the runs.
QString spread(const std::vector<Run> &runs, double Run::*figure, double scale, const char *unit)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(run.*figure * scale);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 %4 (%2–%3)").arg(bench::median(values), 0, 'f', 1).arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1).arg(QLatin1String(unit));
}

void report(const QString &browser, const std::vector<Run> &ours, const std::vector<Run> &anchor)
{
    std::vector<double> reads;
    std::vector<double> totals;
    std::vector<double> growths;
    std::vector<double> anchors;
    for (const Run &run : ours) {
        reads.push_back(run.read);
        totals.push_back(run.total);
        growths.push_back(run.growth);
    }
    for (const Run &run : anchor)
        anchors.push_back(run.wall);
    const double anchorWall = bench::median(anchors);
    std::printf("%-8s read %s, read+import+save %s, process %s, peak RSS %s, growth %s\n", qPrintable(browser),
                qPrintable(spread(ours, &Run::read, 1000, "ms")), qPrintable(spread(ours, &Run::total, 1000, "ms")),
                qPrintable(spread(ours, &Run::wall, 1000, "ms")), qPrintable(spread(ours, &Run::peakMegabytes, 1, "MB")),
                qPrintable(spread(ours, &Run::growth, 1, "MB")));
    std::printf("         read %.2f× the anchor (goal ≤ 2), read+import+save %.2f× (goal ≤ 5), growth %.1f MB (goal ≤ 64)\n",
                bench::median(reads) / anchorWall, bench::median(totals) / anchorWall, bench::median(growths));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString sqlite3Program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3Program.isEmpty()) {
        std::fprintf(stderr, "sqlite3 is missing: install it with scripts/bootstrap --bench-anchors\n");
        return 1;
    }
    QTemporaryDir work;
    const QString home = QDir(work.path()).filePath(QStringLiteral("home"));
    try {
        writeFirefoxProfile(home);
        writeChromiumBookmarks(home);
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "cannot make the bench's home: %s\n", error.what());
        return 1;
    }
    const QString places = home + QStringLiteral("/.mozilla/firefox/bench.default/places.sqlite");
    const QStringList browsers{QStringLiteral("firefox"), QStringLiteral("chrome")};
    for (const QString &browser : browsers)
        runOurs(browser, home, work.path(), 0);
    runAnchor(sqlite3Program, places);
    std::vector<std::vector<Run>> ours(std::size_t(browsers.size()));
    std::vector<Run> anchor;
    for (int round = 1; round <= rounds; ++round) {
        for (qsizetype index = 0; index < browsers.size(); ++index)
            ours[std::size_t(index)].push_back(runOurs(browsers.at(index), home, work.path(), round));
        anchor.push_back(runAnchor(sqlite3Program, places));
        for (const auto &runs : ours)
            if (!runs.back().checked || !anchor.back().checked) {
                std::fprintf(stderr, "round %d: a run failed its checks (see the logs under %s)\n", round, qPrintable(work.path()));
                work.setAutoRemove(false);
                return 1;
            }
    }
    std::printf("sqlite3  %s, peak RSS %s\n", qPrintable(spread(anchor, &Run::wall, 1000, "ms")),
                qPrintable(spread(anchor, &Run::peakMegabytes, 1, "MB")));
    for (qsizetype index = 0; index < browsers.size(); ++index)
        report(browsers.at(index), ours[std::size_t(index)], anchor);
    return 0;
}
