#include "DAVev/Markdown/QtMarkdownDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

struct ExportCase {
    MarkdownExportFormat format;
    const char *filter;
    const char *suffix;
};

// The export dialog lists the files of its format and adds the suffix a typed name lacks.
TEST(QtMarkdownDialogs, TheExportDialogFiltersByItsFormat)
{
    const ExportCase cases[] = {{MarkdownExportFormat::html, "HTML (*.html)", "html"},
                                {MarkdownExportFormat::pdf, "PDF (*.pdf)", "pdf"},
                                {MarkdownExportFormat::png, "PNG (*.png)", "png"}};
    for (const ExportCase &item : cases) {
        QStringList filters;
        QString suffix;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            dialog->reject();
        });
        QtMarkdownDialogs dialogs;
        EXPECT_EQ(dialogs.exportDestination(QStringLiteral("Untitled.pdf"), item.format), std::nullopt);
        EXPECT_EQ(filters, QStringList{QString::fromLatin1(item.filter)});
        EXPECT_EQ(suffix, QString::fromLatin1(item.suffix));
    }
}

} // namespace
