#include "DAVev/GoToFolder/GoToFolderRow.h"

#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/ToolAccent.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace tavrix {

namespace {

constexpr int iconSize = 22;

// A label that elides its text in the middle to the width it is given.
class MiddleElidedLabel : public PanelLabel {
public:
    using PanelLabel::PanelLabel;
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        elide();
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PanelLabel::resizeEvent(event);
        elide();
    }
    QSize minimumSizeHint() const override { return {0, PanelLabel::minimumSizeHint().height()}; }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(0, width()))); }
    QString m_full;
};

QFont monospaced(double pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(pixelSize));
    return font;
}

QLabel *picture(const QPixmap &pixmap)
{
    auto *label = new QLabel;
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setPixmap(pixmap);
    return label;
}

} // namespace

GoToFolderRow::GoToFolderRow(const GoToFolderEntry &entry, std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), m_entry(entry), m_onClick(std::move(onClick)), m_cursor(std::make_unique<PointingCursor>(*this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(10);
    auto *icon = picture(FileIcon::forPath(entry.path).pixmap(iconSize, iconSize));
    icon->setFixedSize(iconSize, iconSize);
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new PanelLabel(entry.name(), PanelText::font(12.5, QFont::Medium), PanelInk::primary()));
    auto *path = new MiddleElidedLabel({}, monospaced(10.5), PanelInk::tertiary());
    path->setFullText(abbreviated(entry.path));
    m_path = path;
    texts->addWidget(path);
    row->addLayout(texts, 1);
    row->addSpacing(4);
    if (entry.isDir) {
        const QImage chevron = SymbolIcon::render(QStringLiteral("chevron.right"), 10, PanelInk::quaternary(), devicePixelRatioF());
        row->addWidget(picture(QPixmap::fromImage(chevron)));
    }
}

GoToFolderRow::~GoToFolderRow() = default;

QString GoToFolderRow::abbreviated(const QString &path)
{
    const QString home = QDir::homePath();
    return path.startsWith(home) ? QStringLiteral("~") + path.mid(home.size()) : path;
}

QString GoToFolderRow::shownPath() const
{
    return static_cast<MiddleElidedLabel *>(m_path)->fullText();
}

void GoToFolderRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void GoToFolderRow::paintEvent(QPaintEvent *)
{
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), 8), PanelInk::withOpacity(toolAccent(), 0.18));
}

void GoToFolderRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
        m_onClick();
}

} // namespace tavrix
