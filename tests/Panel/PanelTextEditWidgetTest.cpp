#include "DAVev/Panel/PanelTextEdit.h"

#include <QImage>
#include <QMimeData>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// Another program's offer: every look at it asks its owner again, and the owner leaves after
// answering `answers` times. An offer whose owner has left lists no formats and holds nothing.
class LeavingOffer : public QMimeData {
public:
    LeavingOffer(QString text, int answers) : m_text(std::move(text)), m_answers(answers) {}

    QStringList formats() const override
    {
        return answer() ? QStringList{QStringLiteral("text/plain"), QStringLiteral("image/png"), PanelTextEdit::imageFormat} : QStringList{};
    }
    bool hasFormat(const QString &format) const override { return formats().contains(format); }
    int asked() const { return m_asked; }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        if (!answer())
            return {};
        if (format == QStringLiteral("text/plain") && type == QMetaType::fromType<QString>())
            return m_text;
        if (format == PanelTextEdit::imageFormat) {
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        }
        return {};
    }

private:
    bool answer() const
    {
        ++m_asked;
        return m_asked <= m_answers;
    }

    QString m_text;
    int m_answers;
    mutable int m_asked = 0;
};

class InsertingEdit : public PanelTextEdit {
public:
    using PanelTextEdit::insertFromMimeData;
};

} // namespace

// However many answers the owner gives before it leaves, a paste inserts the offered text whole
// or nothing, and never fails.
TEST(PanelTextEdit, APasteWhoseOwnerLeavesInsertsTheWholeTextOrNothing)
{
    bool sawNothing = false;
    bool sawText = false;
    for (int answers = 0; answers <= 8; ++answers) {
        InsertingEdit edit;
        edit.setPlainText(QStringLiteral("before "));
        edit.moveCursor(QTextCursor::End);
        LeavingOffer offer(QStringLiteral("offered"), answers);
        edit.insertFromMimeData(&offer);
        const QString text = edit.toPlainText();
        EXPECT_TRUE(text == QStringLiteral("before ") || text == QStringLiteral("before offered")) << answers << ": " << text.toStdString();
        sawNothing |= text == QStringLiteral("before ");
        sawText |= text == QStringLiteral("before offered");
    }
    EXPECT_TRUE(sawNothing && sawText) << "the owner never left early, or never answered enough";
}

// What is held is read once, whatever the editor then asks of it.
TEST(PanelTextEdit, HoldsTheTextAndTheAskedFormatsOfAnOfferOnce)
{
    LeavingOffer offer(QStringLiteral("words"), 100);
    const std::unique_ptr<QMimeData> held = PanelTextEdit::hold(offer, {QStringLiteral("image/png"), QStringLiteral("text/uri-list"),
                                                                        PanelTextEdit::imageFormat});
    const int asked = offer.asked();
    EXPECT_EQ(held->text(), QStringLiteral("words"));
    EXPECT_TRUE(held->hasFormat(QStringLiteral("image/png")));
    EXPECT_FALSE(held->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(qvariant_cast<QImage>(held->imageData()).size(), QSize(2, 2));
    EXPECT_EQ(offer.asked(), asked) << "the held copy asked the offer again";

    LeavingOffer gone(QStringLiteral("words"), 0);
    EXPECT_TRUE(PanelTextEdit::hold(gone, {QStringLiteral("image/png")})->formats().isEmpty());
}

// A read-only editor takes nothing, and does not ask.
TEST(PanelTextEdit, AReadOnlyEditorTakesNothing)
{
    InsertingEdit edit;
    edit.setReadOnly(true);
    LeavingOffer offer(QStringLiteral("offered"), 100);
    edit.insertFromMimeData(&offer);
    EXPECT_EQ(edit.toPlainText(), QString());
    EXPECT_EQ(offer.asked(), 0);
}

// With a bound, a paste or drop that would pass it is not taken and says which bound; only the
// line the insertion makes is measured.
TEST(PanelTextEdit, AnInsertionPastTheBoundIsRefusedAndSaysWhy)
{
    const struct {
        const char *name;
        QString before;
        QString inserted;
        std::optional<TextBound::Excess> refused;
    } cases[] = {
        {"short", QStringLiteral("ab"), QStringLiteral("cd"), std::nullopt},
        {"long line", {}, QString(30, u'x'), TextBound::Excess::line},
        {"many short lines", {}, QStringLiteral("0123456789\n").repeated(12), TextBound::Excess::length},
        {"a line made longer", QString(12, u'y'), QString(12, u'x'), TextBound::Excess::line},
        {"beside a long line", QString(12, u'y') + QStringLiteral("\n"), QString(12, u'x'), std::nullopt},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        InsertingEdit edit;
        std::optional<TextBound::Excess> heard;
        edit.setBound({100, 20}, [&](TextBound::Excess excess) { heard = excess; });
        edit.setPlainText(each.before);
        edit.moveCursor(QTextCursor::End);
        QMimeData offer;
        offer.setText(each.inserted);
        edit.insertFromMimeData(&offer);
        EXPECT_EQ(heard, each.refused);
        EXPECT_EQ(edit.toPlainText(), each.refused ? each.before : each.before + each.inserted);
    }
}
