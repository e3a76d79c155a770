// The Markdown editor against cmark-gfm: open → first preview (cold and warm), keystroke →
// highlighted source, keystroke → updated preview, memory, the longest stalls of edits of the
// whole document and their undo, and the closed window's idling.
//   tavrix-markdown-bench [runs=7] [idle seconds=10] [lines=10000]
// Each run is a process of its own (tavrix-markdown-bench-run), so every cold figure is cold.
#include "bench/Median.h"
#include "bench/SpawnAndWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace tavrix;

namespace {

constexpr int sectionLines = 40;
constexpr int middleLine = 5000;
constexpr int anchorRuns = 20;

// One section: a heading, a paragraph with inline math, bullet and task lists, a pipe table,
// fenced C++ and Python, display math, then plain paragraphs up to `sectionLines`.
QStringList section(const QString &name, int index)
{
    const QString n = QString::number(index);
    QStringList lines{
        QStringLiteral("## %1 section %2").arg(name, n),
        QString(),
        QStringLiteral("The area $a_%1 = \\pi r^2$ grows with *r*, see [the notes](notes-%1.md).").arg(n),
        QString(),
        QStringLiteral("- first point %1").arg(n),
        QStringLiteral("- second point with `code`"),
        QStringLiteral("  - nested point"),
        QString(),
        QStringLiteral("- [ ] open task %1").arg(n),
        QStringLiteral("- [x] done task"),
        QString(),
        QStringLiteral("| Name | Count | Ratio |"),
        QStringLiteral("|:-----|------:|:-----:|"),
        QStringLiteral("| row %1 | %2 | 0.5 |").arg(n, QString::number(index * 7)),
        QStringLiteral("| other | 3 | ~~1.0~~ |"),
        QString(),
        QStringLiteral("```cpp"),
        QStringLiteral("int square%1(int x)").arg(n),
        QStringLiteral("{"),
        QStringLiteral("    return x * x; // %1").arg(n),
        QStringLiteral("}"),
        QStringLiteral("```"),
        QString(),
        QStringLiteral("```python"),
        QStringLiteral("def cube_%1(x):").arg(n),
        QStringLiteral("    return x ** 3"),
        QStringLiteral("```"),
        QString(),
        QStringLiteral("$$"),
        QStringLiteral("\\sum_{k=1}^{%1} k = \\frac{n(n+1)}{2}").arg(n),
        QStringLiteral("$$"),
        QString(),
    };
    while (lines.size() < sectionLines - 2)
        lines << QStringLiteral("Plain text of section %1 with **strong** words and a ~~struck~~ one.").arg(n) << QString();
    lines << QString() << QStringLiteral("Paragraph %1 closing the section.").arg(n);
    return lines;
}

// `documentLines` lines, the same every time; line 5,000 holds "Middle paragraph" and the last line `end`.
QByteArray document(const QString &name, const QString &end, int documentLines)
{
    QStringList lines;
    for (int index = 0; lines.size() < documentLines; ++index)
        lines << section(name, index);
    lines = lines.mid(0, documentLines);
    lines[middleLine - 1] = QStringLiteral("Middle paragraph of the document.");
    lines[documentLines - 1] = end;
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void summary(const QString &name, const std::vector<double> &values)
{
    if (values.empty())
        return;
    std::printf("%-22s median %10.3f  min %10.3f  max %10.3f\n", qPrintable(name), bench::median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

// The "name value" lines of a run's output; awake and residue lines are echoed.
std::map<QString, double> figures(const QString &log)
{
    QFile file(log);
    std::map<QString, double> values;
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.value(0) == "residue" || parts.value(0) == "awake")
            std::printf("  %s\n", line.constData());
        else if (parts.size() == 2)
            values[QString::fromUtf8(parts[0])] = parts[1].toDouble();
    }
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QString idleSeconds = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("10");
    const int documentLines = argc > 3 ? std::max(middleLine + 1, QByteArray(argv[3]).toInt()) : 10000;
    QTemporaryDir work;
    const QString first = work.filePath(QStringLiteral("first.md"));
    const QString second = work.filePath(QStringLiteral("second.md"));
    if (!work.isValid() || !write(first, document(QStringLiteral("First"), QStringLiteral("first-document-end"), documentLines))
        || !write(second, document(QStringLiteral("Second"), QStringLiteral("second-document-end"), documentLines))) {
        std::fprintf(stderr, "cannot write the documents in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }

    // The runs read and write nothing of the real home.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = work.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(variable), folder);
    }

    std::vector<double> anchor;
    for (int i = 0; i < anchorRuns; ++i) {
        double seconds = 0;
        double peak = 0;
        if (!bench::spawnAndWait({QStringLiteral("/usr/bin/cmark-gfm"), QStringLiteral("-e"), QStringLiteral("table"),
                                  QStringLiteral("-e"), QStringLiteral("strikethrough"), QStringLiteral("-e"),
                                  QStringLiteral("tasklist"), QStringLiteral("-t"), QStringLiteral("html"), second},
                                 environment.toStringList(), seconds, peak, work.filePath(QStringLiteral("cmark.html")))) {
            std::fprintf(stderr, "cmark-gfm failed; install it with scripts/bootstrap --bench-anchors\n");
            return 1;
        }
        anchor.push_back(seconds);
    }

    std::map<QString, std::vector<double>> all;
    const QString runner = QCoreApplication::applicationDirPath() + QStringLiteral("/tavrix-markdown-bench-run");
    for (int run = 0; run < runs; ++run) {
        double seconds = 0;
        double peak = 0;
        const QString log = work.filePath(QStringLiteral("run-%1.txt").arg(run));
        std::printf("run %d\n", run + 1);
        if (!bench::spawnAndWait({runner, first, second, idleSeconds}, environment.toStringList(), seconds, peak, log)) {
            std::fprintf(stderr, "run %d failed; its output is in %s\n", run + 1, qPrintable(log));
            work.setAutoRemove(false);
            return 1;
        }
        for (const auto &[name, value] : figures(log))
            all[name].push_back(value);
    }

    std::printf("\n%d runs, %d lines; cmark-gfm %d runs\n", runs, documentLines, anchorRuns);
    summary(QStringLiteral("cmark-gfm_s"), anchor);
    for (const auto &[name, values] : all)
        summary(name, values);
    std::vector<double> ratio;
    for (double warm : all[QStringLiteral("warm_s")])
        ratio.push_back(warm / bench::median(anchor));
    summary(QStringLiteral("warm/cmark-gfm"), ratio);
    return 0;
}
