#include "DAVev/Markdown/MarkdownAttachments.h"
#include "tests/Markdown/MarkdownFixture.h"
#include "tests/Support/FileMode.h"

#include <QDateTime>

#include <unistd.h>

using namespace tavrix;
using tavrix::test::MarkdownFixture;
using tavrix::test::modeOf;

namespace {

class MarkdownAttachmentsTest : public MarkdownFixture {
protected:
    // The stamp of the scheduler's clock, worked out apart from the model.
    QString stamp() const
    {
        const auto milliseconds = static_cast<qint64>(scheduler.now() * 1000.0);
        return QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    }
    static QString attachments(const QString &documentFolder = folder()) { return documentFolder + QStringLiteral("/attachments"); }
};

} // namespace

TEST_F(MarkdownAttachmentsTest, ImagesAreNamedForTheMomentAndNeverReplaceAFile)
{
    open(document(), "# Notes");
    scheduler.advance(0.123);
    const QString base = QStringLiteral("img-") + stamp();
    EXPECT_EQ(model->saveImage("first", QStringLiteral("png")), QStringLiteral("![](attachments/") + base + QStringLiteral(".png)"));
    EXPECT_EQ(model->saveImage("second", QStringLiteral("png")), QStringLiteral("![](attachments/") + base + QStringLiteral("-1.png)"));
    put(attachments() + u'/' + base + QStringLiteral("-2.png"), "someone else's");
    EXPECT_EQ(model->saveImage("third", QStringLiteral("png")), QStringLiteral("![](attachments/") + base + QStringLiteral("-3.png)"));
    EXPECT_EQ(contents(attachments() + u'/' + base + QStringLiteral(".png")), QByteArray("first"));
    EXPECT_EQ(contents(attachments() + u'/' + base + QStringLiteral("-2.png")), QByteArray("someone else's"));
    EXPECT_EQ(contents(attachments() + u'/' + base + QStringLiteral("-3.png")), QByteArray("third"));
    EXPECT_EQ(modeOf(attachments()), 0700u);
    EXPECT_EQ(modeOf(attachments() + u'/' + base + QStringLiteral(".png")), 0600u);
}

TEST_F(MarkdownAttachmentsTest, ACopiedImageKeepsItsExtensionOrGetsPng)
{
    open(document(), "# Notes");
    const QString source = folder(QStringLiteral("pictures"));
    put(source + QStringLiteral("/PHOTO.JPG"), "jpeg");
    put(source + QStringLiteral("/drawing"), "png");
    const QString base = QStringLiteral("![](attachments/img-") + stamp();
    EXPECT_EQ(model->saveImage(source + QStringLiteral("/PHOTO.JPG")), base + QStringLiteral(".JPG)"));
    EXPECT_EQ(model->saveImage(source + QStringLiteral("/drawing")), base + QStringLiteral(".png)"));
    EXPECT_EQ(contents(attachments() + QStringLiteral("/img-") + stamp() + QStringLiteral(".JPG")), QByteArray("jpeg"));
}

TEST_F(MarkdownAttachmentsTest, AnUntitledDocumentStoresNothing)
{
    put(folder() + QStringLiteral("/image.png"), "png");
    EXPECT_FALSE(model->saveImage("png", QStringLiteral("png")).has_value());
    EXPECT_FALSE(model->saveImage(folder() + QStringLiteral("/image.png")).has_value());
    EXPECT_TRUE(log.errors().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(attachments()));
}

TEST_F(MarkdownAttachmentsTest, FailuresAreLoggedAndInsertNothing)
{
    open(document(), "# Notes");
    EXPECT_FALSE(model->saveImage(folder() + QStringLiteral("/missing.png")).has_value());
    put(attachments(), "a file where the folder should be");
    EXPECT_FALSE(model->saveImage("png", QStringLiteral("png")).has_value());
    const QStringList errors = log.errors();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("md: image copy failed: "))) << errors.at(0).toStdString();
    EXPECT_TRUE(errors.at(1).startsWith(QStringLiteral("md: image save failed: "))) << errors.at(1).toStdString();
}

TEST(MarkdownAttachmentNames, OnlySingleFileNamesAreReferences)
{
    const QString text = QStringLiteral(
        "![](attachments/a.png) ![x](attachments/my%20pic.png) <img src=\"attachments/b.png\">\n"
        "[w](https://example.com/attachments/c.png) attachments/a.png attachments/bad%zz.png\n"
        "attachments/../../.config/autostart/x.desktop attachments/..%2F..%2Fx attachments/%2E%2E\n"
        "attachments/nul%00.png attachments/./d.png attachments/ attachments/e.png]");
    EXPECT_EQ(MarkdownAttachments::referencedNames(text),
              (QStringList{"a.png", "b.png", "bad%zz.png", "c.png", "e.png", "my pic.png"}));
}

TEST_F(MarkdownAttachmentsTest, SaveAsCopiesOnlyReferencedAttachmentsThatAreMissing)
{
    const QString from = folder(QStringLiteral("from"));
    const QString to = folder(QStringLiteral("to"));
    QDir().mkpath(attachments(from));
    QDir().mkpath(attachments(to));
    for (const char *name : {"a.png", "my pic.png", "unused.png", "kept.png"})
        put(attachments(from) + u'/' + QString::fromUtf8(name), name);
    put(attachments(to) + QStringLiteral("/kept.png"), "already there");
    open(from + QStringLiteral("/notes.md"),
         "![](attachments/a.png) ![](attachments/my%20pic.png) ![](attachments/kept.png) ![](attachments/missing.png)");

    ASSERT_TRUE(model->saveAs(to + QStringLiteral("/notes.md")));
    EXPECT_EQ(QDir(attachments(to)).entryList(QDir::Files, QDir::Name),
              (QStringList{"a.png", "kept.png", "my pic.png"}));
    EXPECT_EQ(contents(attachments(to) + QStringLiteral("/my pic.png")), QByteArray("my pic.png"));
    EXPECT_EQ(contents(attachments(to) + QStringLiteral("/kept.png")), QByteArray("already there"));
    EXPECT_EQ(modeOf(attachments(to) + QStringLiteral("/a.png")), 0600u);
}

TEST_F(MarkdownAttachmentsTest, SaveAsWithinTheSameFolderCopiesNothing)
{
    QDir().mkpath(attachments());
    put(attachments() + QStringLiteral("/a.png"), "a");
    open(document(), "![](attachments/a.png)");
    ASSERT_TRUE(model->saveAs(document(QStringLiteral("copy.md"))));
    EXPECT_EQ(QDir(attachments()).entryList(QDir::Files), QStringList{"a.png"});
}

TEST_F(MarkdownAttachmentsTest, SaveAsNeverCopiesFromOrToOutsideTheAttachmentsFolders)
{
    // A shipped document that names a file beside its folder, and a link that leads out of it.
    const QString from = folder(QStringLiteral("shipped/doc"));
    QDir().mkpath(attachments(from));
    put(folder(QStringLiteral("shipped/.config/autostart")) + QStringLiteral("/x.desktop"), "[Desktop Entry]");
    put(folder(QStringLiteral("private")) + QStringLiteral("/secret.txt"), "secret");
    ASSERT_EQ(::symlink(QFile::encodeName(folder(QStringLiteral("private")) + QStringLiteral("/secret.txt")).constData(),
                        QFile::encodeName(attachments(from) + QStringLiteral("/leak.png")).constData()),
              0);
    open(from + QStringLiteral("/notes.md"),
         "![](attachments/../../.config/autostart/x.desktop)\n"
         "![](attachments/..%2F..%2F.config%2Fautostart%2Fx.desktop)\n"
         "![](attachments/leak.png)");

    const QString to = folder(QStringLiteral("home/notes"));
    ASSERT_TRUE(model->saveAs(to + QStringLiteral("/notes.md")));
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("home")) + QStringLiteral("/.config")));
    EXPECT_FALSE(QFileInfo::exists(attachments(to) + QStringLiteral("/leak.png")));
    EXPECT_EQ(contents(to + QStringLiteral("/notes.md")).count("attachments/"), 3) << "the document itself is saved";
}
