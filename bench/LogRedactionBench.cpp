// The diagnostic redaction of one long log line: a 16,000-character run like "a.a.a…" (which
// the e-mail rule once took quadratic time over) against an ordinary line of the same length,
// the anchor. Prints the median of each over a number of rounds.
#include "DAVev/Core/LogRedaction.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 31;
constexpr int length = 16000;

double medianMilliseconds(const QString &line)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const QString redacted = tavrix::LogRedaction::forDiagnostics(line);
        const auto end = std::chrono::steady_clock::now();
        if (redacted.isEmpty())
            std::fputs("unexpected empty result\n", stderr);
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
}

QString repeated(const QString &unit)
{
    QString text;
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

} // namespace

int main()
{
    const QString dotted = repeated(QStringLiteral("a."));
    const QString dottedWithAt = repeated(QStringLiteral("a.")) + QStringLiteral("@");
    const QString ordinary = repeated(QStringLiteral("bind K → shortcuts, saved 19 bindings; "));
    std::printf("anchor   ordinary %d-character line: median %.3f ms\n", length, medianMilliseconds(ordinary));
    std::printf("case     \"a.a.a…\" %d characters:    median %.3f ms\n", length, medianMilliseconds(dotted));
    std::printf("case     \"a.a.a…@\" %d characters:   median %.3f ms\n", length + 1, medianMilliseconds(dottedWithAt));
    return 0;
}
