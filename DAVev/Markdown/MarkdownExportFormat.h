#pragma once

#include <QString>

namespace tavrix {

enum class MarkdownExportFormat { html, pdf, png };

// ".html", ".pdf" or ".png".
inline QString markdownExportSuffix(MarkdownExportFormat format)
{
    switch (format) {
    case MarkdownExportFormat::html: return QStringLiteral(".html");
    case MarkdownExportFormat::pdf: return QStringLiteral(".pdf");
    case MarkdownExportFormat::png: return QStringLiteral(".png");
    }
    return {};
}

} // namespace tavrix
