#pragma once

#include "DAVev/Markdown/TextBuffer.h"

#include <algorithm>
#include <optional>

namespace tavrix::test {

// A source view over a string. A change keeps the selection where it was (inside the text).
class FakeTextBuffer final : public TextBuffer {
public:
    QString content;
    Range selected;
    bool readOnly = false;
    int focusCount = 0;
    std::optional<qsizetype> revealed;

    QString text() const override { return content; }
    Range selection() const override { return selected; }
    bool replace(Range range, const QString &text) override
    {
        if (readOnly || range.location < 0 || range.length < 0 || range.end() > content.size())
            return false;
        content.replace(range.location, range.length, text);
        select(selected);
        return true;
    }
    void select(Range range) override
    {
        const qsizetype start = std::clamp<qsizetype>(range.location, 0, content.size());
        selected = {start, std::clamp<qsizetype>(range.end(), start, content.size()) - start};
    }
    void focus() override { ++focusCount; }
    void revealNearTop(qsizetype position) override { revealed = position; }
};

} // namespace tavrix::test
