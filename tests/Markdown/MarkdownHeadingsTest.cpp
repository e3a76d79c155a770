#include "DAVev/Markdown/MarkdownHeadings.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tavrix;

namespace tavrix {
void PrintTo(const MDHeading &heading, std::ostream *out)
{
    *out << "{level " << heading.level << ", \"" << heading.title.toStdString() << "\", location " << heading.location
         << ", line " << heading.line << '}';
}
} // namespace tavrix

namespace {

MDHeading heading(qint64 level, const char *title, qint64 location, qint64 line)
{
    return {QUuid(), level, QString::fromUtf8(title), location, line};
}

} // namespace

TEST(MarkdownHeadings, ScanOutsideFences)
{
    struct Case {
        const char *name;
        QString text;
        QList<MDHeading> headings;
    };
    const Case cases[] = {
        {"first line", "# Title", {heading(1, "Title", 0, 0)}},
        {"after a blank line", "Intro\n\n## Part", {heading(2, "Part", 7, 2)}},
        {"no text: a single space", "# ", {heading(1, " ", 0, 0)}},
        {"indented: no heading", "   # Indented", {}},
        {"no space after the run", "#Title\n####### seven", {}},
        {"a tab after the run, inline Markdown kept", "###\t**Bold** name", {heading(3, "**Bold** name", 0, 0)}},
        {"closing runs are dropped", "## Title ##\n## Title#\n# C#",
         {heading(2, "Title", 0, 0), heading(2, "Title", 12, 1), heading(1, "C", 22, 2)}},
        {"backtick fence", "```\n# not a heading\n```\n# Real", {heading(1, "Real", 24, 3)}},
        {"a tilde fence is closed by tildes alone", "~~~\n```\n# hidden\n~~~\n## Shown",
         {heading(2, "Shown", 21, 4)}},
        {"an indented fence with an info string", "  ```js\n# hidden\n```  \n# Shown", {heading(1, "Shown", 23, 3)}},
        {"blank lines and fence marks after text open no fence",
         QStringLiteral("text ```\n \t\n\u3000~~~\n# hidden\n~~~\n# Shown"), {heading(1, "Shown", 30, 5)}},
        {"an unclosed fence hides the rest", "# A\n```\n# B\n# C", {heading(1, "A", 0, 0)}},
        {"carriage returns end lines", "a\r# B\r\n# C", {heading(1, "B", 2, 1), heading(1, "C", 7, 2)}},
        {"Unicode line ends", QStringLiteral("a\u2028# B\u0085# C"), {heading(1, "B", 2, 1), heading(1, "C", 6, 2)}},
        {"no line after a final line end", "x\n", {}},
        {"empty text", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mdParseHeadings(c.text), c.headings);
    }
}

TEST(MarkdownHeadings, TwoScansAreEqualThoughEveryIdDiffers)
{
    const QString text = QStringLiteral("# A\n## B\n");
    const QList<MDHeading> first = mdParseHeadings(text);
    const QList<MDHeading> second = mdParseHeadings(text);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.at(0).id, second.at(0).id);
    EXPECT_NE(first.at(0).id, first.at(1).id);
}
