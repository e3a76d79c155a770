#include "DAVev/Markdown/MarkdownHighlighter.h"

#include "DAVev/Core/IcuRegex.h"
#include "DAVev/Markdown/MarkdownSettings.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <unicode/uregex.h>

#include <memory>
#include <vector>

namespace tavrix {

namespace {

using Role = MarkdownHighlighter::Role;
using Range = MarkdownHighlighter::Range;

struct HighlightRule {
    std::unique_ptr<IcuRegex> regex;
    int group;
    Role role;
    bool useAccent;
};

const std::vector<HighlightRule> &highlightRules()
{
    static const std::vector<HighlightRule> rules = [] {
        const std::tuple<const char16_t *, int, Role, bool> table[] = {
            {u"^#{1,6}[ \\t].*$", 0, Role::heading, true},
            {u"^[ \\t]*>.*$", 0, Role::quote, false},
            {u"^[ \\t]*```.*$", 0, Role::fence, false},
            {u"^[ \\t]*([-*+]|\\d+[.)])[ \\t]", 1, Role::marker, false},
            {u"!?\\[[^\\]\\n]*\\]\\([^)\\n]*\\)", 0, Role::link, true},
            {u"\\*\\*[^*\\n]+\\*\\*", 0, Role::strong, false},
            {u"__[^_\\n]+__", 0, Role::strong, false},
            {u"~~[^~\\n]+~~", 0, Role::strike, false},
            {u"==[^=\\n]+==", 0, Role::highlight, false},
            {u"`[^`\\n]+`", 0, Role::code, false},
            {u"(?<![*\\w])\\*[^*\\s][^*\\n]*\\*(?![*\\w])", 0, Role::emph, false},
        };
        std::vector<HighlightRule> built;
        for (const auto &[pattern, group, role, useAccent] : table)
            built.push_back({std::make_unique<IcuRegex>(QString::fromUtf16(pattern), UREGEX_MULTILINE), group, role, useAccent});
        return built;
    }();
    return rules;
}

// Ten colours per scheme, in the order of the roles.
const std::array<const char *, 10> &schemeHexes(const QString &scheme)
{
    static const std::array<const char *, 10> standard{"#73A8FF", "#858585", "#80CC9E", "#DB9952", "#6BB3FF",
                                                       "#F5CC75", "#CCBFF5", "#8FDBA8", "#808080", "#F5DC6B"};
    static const std::array<const char *, 10> monokai{"#F92672", "#75715E", "#A6E22E", "#FD971F", "#66D9EF",
                                                      "#F92672", "#E6DB74", "#A6E22E", "#75715E", "#E6DB74"};
    static const std::array<const char *, 10> eyecare{"#C8956D", "#8C8273", "#7E9A6E", "#B08A4A", "#6E8FA6",
                                                      "#C0A060", "#A892B5", "#7E9A7E", "#8C8273", "#C0B060"};
    if (scheme == QLatin1String("monokai"))
        return monokai;
    if (scheme == QLatin1String("eyecare"))
        return eyecare;
    return standard;
}

// The target widened to whole lines, line breaks included.
Range wholeLines(const QString &text, std::optional<Range> range)
{
    if (!range)
        return {0, text.size()};
    const qsizetype from = std::clamp<qsizetype>(range->location, 0, text.size());
    const qsizetype to = std::clamp<qsizetype>(range->end(), from, text.size());
    const qsizetype start = from == 0 ? 0 : text.lastIndexOf(u'\n', from - 1) + 1;
    const qsizetype lineEnd = to > from ? text.indexOf(u'\n', to - 1) : text.indexOf(u'\n', to);
    const qsizetype end = lineEnd < 0 ? text.size() : lineEnd + 1;
    return {start, end - start};
}

bool startsInside(const QList<Range> &regions, qsizetype position)
{
    return std::any_of(regions.begin(), regions.end(),
                       [position](const Range &region) { return region.location <= position && position < region.end(); });
}

} // namespace

QColor MarkdownHighlighter::colour(const QString &scheme, Role role)
{
    return MarkdownSettings::colorFromHex(QString::fromLatin1(schemeHexes(scheme)[std::size_t(role)])).value_or(QColor(Qt::gray));
}

QList<Range> MarkdownHighlighter::fencedRanges(const QString &text, qsizetype limit)
{
    QList<Range> regions;
    if (limit < 1)
        return regions;
    std::optional<qsizetype> contentStart;
    qsizetype position = 0;
    while (position < limit && position < text.size()) {
        const qsizetype breakAt = text.indexOf(u'\n', position);
        const qsizetype lineEnd = breakAt < 0 ? text.size() : breakAt + 1;
        const QString line = text.mid(position, lineEnd - position).trimmed();
        if (line.startsWith(QLatin1String("```")) || line.startsWith(QLatin1String("~~~"))) {
            if (contentStart) {
                regions.append({*contentStart, std::max<qsizetype>(0, position - *contentStart)});
                contentStart.reset();
            } else {
                contentStart = lineEnd;
            }
        }
        position = lineEnd;
    }
    if (contentStart)
        regions.append({*contentStart, std::max<qsizetype>(0, limit - *contentStart)});
    return regions;
}

QList<MarkdownHighlighter::Span> MarkdownHighlighter::spans(const QString &text, std::optional<Range> range, const QString &scheme,
                                                            const QColor &base, const QColor &accent)
{
    const Range target = wholeLines(text, range);
    const QList<Range> fenced = target.location == 0 ? fencedRanges(text, target.length) : QList<Range>();
    std::vector<QColor> colours(std::size_t(target.length), base);
    const auto paint = [&](qsizetype start, qsizetype length, const QColor &colour) {
        for (qsizetype at = std::max(start, target.location); at < std::min(start + length, target.end()); ++at)
            colours[std::size_t(at - target.location)] = colour;
    };
    for (const Range &region : fenced)
        paint(region.location, region.length, colour(scheme, Role::code));
    const QString part = text.mid(target.location, target.length);
    for (const HighlightRule &rule : highlightRules()) {
        for (const IcuRegex::Match &match : rule.regex->allMatches(part)) {
            const IcuRegex::Match::Span group = match.groups.value(rule.group);
            const qsizetype start = target.location + group.start;
            if (group.start < 0 || group.length < 1 || startsInside(fenced, start))
                continue;
            paint(start, group.length, rule.useAccent ? accent : colour(scheme, rule.role));
        }
    }
    QList<Span> runs;
    for (qsizetype at = 0; at < target.length; ++at) {
        const QColor &colour = colours[std::size_t(at)];
        if (!runs.isEmpty() && runs.last().colour == colour)
            ++runs.last().length;
        else
            runs.append({target.location + at, 1, colour});
    }
    return runs;
}

void MarkdownHighlighter::apply(QTextDocument &document, const QString &text, std::optional<Range> range, const QString &scheme,
                                const QColor &base, const QColor &accent)
{
    const QList<Span> runs = spans(text, range, scheme, base, accent);
    if (runs.isEmpty())
        return;
    const qsizetype from = runs.first().start;
    const qsizetype to = runs.last().start + runs.last().length;
    auto run = runs.cbegin();
    for (QTextBlock block = document.findBlock(int(from)); block.isValid() && block.position() < to; block = block.next()) {
        const qsizetype blockStart = block.position();
        const qsizetype blockEnd = blockStart + block.length();
        while (run != runs.cend() && run->start + run->length <= blockStart)
            ++run;
        QList<QTextLayout::FormatRange> formats;
        for (auto each = run; each != runs.cend() && each->start < blockEnd; ++each) {
            const qsizetype start = std::max(each->start, blockStart);
            const qsizetype end = std::min(each->start + each->length, blockEnd);
            QTextCharFormat format;
            format.setForeground(each->colour);
            formats.append({int(start - blockStart), int(end - start), format});
        }
        block.layout()->setFormats(formats);
    }
    document.markContentsDirty(int(from), int(to - from));
}

void MarkdownHighlighter::shiftAfterEdit(QTextDocument &document, int position, int removed, int added, const QColor &base)
{
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid() || !block.layout())
        return;
    const int at = position - block.position();
    QList<QTextLayout::FormatRange> shifted;
    for (QTextLayout::FormatRange format : block.layout()->formats()) {
        int start = format.start < at ? format.start : std::max(at, format.start - removed);
        int end = format.start + format.length <= at ? format.start + format.length
                                                      : std::max(at, format.start + format.length - removed);
        // The text typed inside a run comes between its two halves, in the base colour.
        if (start < at && end > at) {
            shifted.append({start, at - start, format.format});
            start = at;
        }
        if (start >= at) {
            start += added;
            end += added;
        }
        if (end > start)
            shifted.append({start, end - start, format.format});
    }
    QTextCharFormat plain;
    plain.setForeground(base);
    if (added > 0)
        shifted.append({at, added, plain});
    block.layout()->setFormats(shifted);
}

} // namespace tavrix
