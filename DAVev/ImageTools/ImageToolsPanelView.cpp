#include "DAVev/ImageTools/ImageToolsPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/ImageTools/ImageToolsControls.h"
#include "DAVev/ImageTools/ImageToolsFileChooser.h"
#include "DAVev/ImageTools/ImageToolsPanelState.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Workspace/Workspace.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavrix {

using imagetools::HintLabel;
using imagetools::Pill;
using imagetools::Segmented;
using imagetools::SwitchToggle;
using imagetools::ThumbCell;

namespace {

QColor accentBrightInk()
{
    return QColor::fromRgbF(0.62f, 0.70f, 1.00f);
}

QColor goodInk()
{
    return QColor::fromRgbF(0.30f, 0.82f, 0.52f);
}

QColor hintOrange()
{
    return QColor(255, 149, 0);
}

QLabel *inkLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel *symbolLabel(const QString &symbol, double size, const QColor &colour)
{
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, size, colour)));
    label->setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    return label;
}

// A box of the panel's surface colour behind its children.
class SurfaceBox : public QWidget {
public:
    SurfaceBox(QColor fill, double radius) : m_fill(fill), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
    double m_radius;
};

// The dashed zone of the empty state, tinted while a drag hovers over the card.
class DashedDropZone : public QWidget {
public:
    explicit DashedDropZone(std::function<bool()> targeted) : m_targeted(std::move(targeted)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool targeted = m_targeted();
        QColor fill = PanelInk::accent();
        fill.setAlphaF(targeted ? 0.14f : 0.05f);
        QColor border = PanelInk::accent();
        border.setAlphaF(targeted ? 0.85f : 0.30f);
        const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(inner, 14, 14);
        painter.fillPath(path, fill);
        QPen pen(border, 1);
        pen.setDashPattern({6, 4});
        painter.strokePath(path, pen);
    }

private:
    std::function<bool()> m_targeted;
};

// The preview scaled to fill a rounded square, its overflow cut off.
QPixmap filledThumbnail(const QImage &preview, int side)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (preview.isNull())
        return out;
    const QImage scaled = preview.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 9, 9);
    painter.setClipPath(clip);
    painter.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
    return out;
}

// Layouts that add no margins of their own: the card's insets are set where the Parts give them.
QVBoxLayout *tightColumn(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *tightRow(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString sizeText(qint64 w, qint64 h)
{
    return QStringLiteral("%1 × %2").arg(w).arg(h);
}

QWidget *section(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = tightColumn(box, 6);
    column->addWidget(inkLabel(title, PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
    column->addWidget(content);
    return box;
}

} // namespace

ImageToolsPanelView::ImageToolsPanelView(Services services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    setFixedSize(contentSize);
    setAcceptDrops(true);
    // A click on the card's background takes the keyboard from a number field, so that Escape
    // closes the panel again.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = tightColumn(this, 0);
    column->addWidget(makeHeader());
    auto *body = new QWidget;
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(makeEmptyState());
    m_pages->addWidget(makeLoaded());
    column->addWidget(body, 1);
    connect(&m_services.state, &ImageToolsPanelState::changed, this, &ImageToolsPanelView::refresh);
    refresh();
}

imagetools::Motion ImageToolsPanelView::motion() const
{
    return {m_services.scheduler, m_services.reduceMotion};
}

QWidget *ImageToolsPanelView::window() const
{
    return PanelCardView::hostWindow(*const_cast<ImageToolsPanelView *>(this));
}

QWidget *ImageToolsPanelView::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 13, 14, 13);
    row->addWidget(inkLabel(L10n::string(QStringLiteral("imgtools.title")), PanelText::font(13.5, QFont::Medium), Qt::white));
    row->addStretch(1);
    row->addWidget(inkLabel(LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("P")), PanelText::font(10.5, QFont::Normal), PanelInk::white(0.30)));
    return header;
}

QWidget *ImageToolsPanelView::makeEmptyState()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(14, 14, 14, 14);
    m_dropZone = new DashedDropZone([this] { return m_dropTargeted; });
    outer->addWidget(m_dropZone);
    auto *column = new QVBoxLayout(m_dropZone);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(symbolLabel(QStringLiteral("photo.badge.plus"), 38, accentBrightInk()), 0, Qt::AlignHCenter);
    column->addWidget(inkLabel(L10n::string(QStringLiteral("imgtools.drop")), PanelText::font(12.5, QFont::Normal), PanelInk::white(0.70)), 0,
                      Qt::AlignHCenter);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addStretch(1);
    m_choose = new Pill(L10n::string(QStringLiteral("imgtools.choose")), true, false, [this] {
        m_services.chooser.chooseImages(window(), [this](const QList<QUrl> &urls) {
            if (!urls.isEmpty())
                m_services.state.resolveAndLoad(urls);
        });
    }, motion());
    auto *folder = new Pill(L10n::string(QStringLiteral("imgtools.chooseFolder")), false, false, [this] {
        m_services.chooser.chooseFolder(window(), [this](const QList<QUrl> &urls) {
            if (!urls.isEmpty())
                m_services.state.resolveAndLoad({urls.first()});
        });
    }, motion());
    m_paste = new Pill(L10n::string(QStringLiteral("imgtools.paste")), false, false, [this] { m_services.state.paste(); }, motion());
    pills->addWidget(m_choose);
    pills->addWidget(folder);
    pills->addWidget(m_paste);
    pills->addStretch(1);
    column->addLayout(pills);
    // Hints wrap: a notice naming files is read whole, never cut at the card's edge.
    m_emptyHint = new HintLabel(PanelText::font(10.5, QFont::Normal), PanelInk::white(0.35));
    m_emptyHint->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_emptyHint);
    m_loadingMark = new PanelSpinner(18, PanelInk::secondary(), m_services.scheduler);
    column->addWidget(m_loadingMark, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget *ImageToolsPanelView::makeLoaded()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(makeTopPart());
    column->addWidget(makeSettingsRows());
    column->addWidget(makeEstimateAndExport());
    column->addStretch(1);
    return page;
}

QWidget *ImageToolsPanelView::makeTopPart()
{
    auto *top = new QWidget;
    auto *column = tightColumn(top, 12);

    m_previewRow = new SurfaceBox(PanelInk::surface(), 12);
    auto *preview = new QHBoxLayout(m_previewRow);
    preview->setContentsMargins(10, 10, 10, 10);
    preview->setSpacing(11);
    m_previewThumb = new QLabel;
    m_previewThumb->setFixedSize(56, 56);
    preview->addWidget(m_previewThumb);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    m_previewName = inkLabel({}, PanelText::font(12.5, QFont::Normal), Qt::white);
    m_details = inkLabel({}, PanelText::font(11, QFont::Normal), PanelInk::white(0.42));
    m_details->setTextFormat(Qt::RichText);
    lines->addWidget(m_previewName);
    lines->addWidget(m_details);
    preview->addLayout(lines, 1);
    preview->addWidget(new Pill(L10n::string(QStringLiteral("imgtools.replace")), false, false, [this] { m_services.state.reset(); }, motion()));
    column->addWidget(m_previewRow);

    m_sourceBar = new SurfaceBox(PanelInk::surface(), 10);
    auto *bar = new QHBoxLayout(m_sourceBar);
    bar->setContentsMargins(11, 9, 11, 9);
    bar->setSpacing(8);
    m_barIcon = new QLabel;
    m_barIcon->setFixedSize(14, 14);
    bar->addWidget(m_barIcon);
    m_barTitle = inkLabel({}, PanelText::font(12.5, QFont::Normal), Qt::white);
    m_barTitle->setTextFormat(Qt::RichText);
    bar->addWidget(m_barTitle, 1);
    bar->addWidget(new Pill(L10n::string(QStringLiteral("imgtools.replace")), false, false, [this] { m_services.state.reset(); }, motion()));
    column->addWidget(m_sourceBar);

    auto *scroll = new QScrollArea;
    scroll->setFixedHeight(62);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_stripCells = new QWidget;
    scroll->setWidget(m_stripCells);
    // setWidget fills the widget's background; the glass shows through the strip.
    m_stripCells->setAutoFillBackground(false);
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ImageToolsPanelView::buildVisibleCells);
    m_strip = scroll;
    column->addWidget(m_strip);
    return top;
}

QLineEdit *ImageToolsPanelView::makeNumberField(const std::function<qint64()> &read, const std::function<void(qint64)> &write,
                                                const QString &suffix, int width, QHBoxLayout &row)
{
    auto *box = new SurfaceBox(PanelInk::surface(), 8);
    box->setFixedWidth(width);
    auto *inside = new QHBoxLayout(box);
    inside->setContentsMargins(10, 7, 10, 7);
    inside->setSpacing(2);
    auto *field = new QLineEdit;
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight);
    field->setFont(PanelText::monospace(13));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    field->setPalette(palette);
    field->setText(QString::number(read()));
    connect(field, &QLineEdit::textEdited, this, [field, read, write](const QString &text) {
        write(digitsOf(text));
        field->setText(QString::number(read()));
    });
    inside->addWidget(field, 1);
    if (!suffix.isEmpty())
        inside->addWidget(inkLabel(suffix, PanelText::font(10, QFont::Normal), PanelInk::tertiary()));
    row.addWidget(box);
    return field;
}

QWidget *ImageToolsPanelView::makeResizeRow()
{
    auto *resize = new QWidget;
    auto *row = tightRow(resize, 8);
    m_modes = new Segmented({L10n::string(QStringLiteral("imgtools.size.original")), L10n::string(QStringLiteral("imgtools.size.percent")),
                             L10n::string(QStringLiteral("imgtools.size.longest")), L10n::string(QStringLiteral("imgtools.size.dim"))},
                            true, [this](int index) { editSettings([index](ImageSettings &s) { s.mode = allCases<ResizeMode>()[size_t(index)]; }); });
    row->addWidget(m_modes, 1);
    const auto boxOf = [](QWidget *&holder) {
        holder = new QWidget;
        auto *layout = tightRow(holder, 4);
        return layout;
    };
    ImageToolsPanelState &state = m_services.state;
    QHBoxLayout *percent = boxOf(m_percentBox);
    m_percent = makeNumberField([&state] { return state.settings().percentInt(); },
                                [this](qint64 v) { editSettings([v](ImageSettings &s) { s.setPercentInt(v); }); }, QStringLiteral("%"), 60, *percent);
    QHBoxLayout *longest = boxOf(m_longestBox);
    m_longest = makeNumberField([&state] { return state.settings().longest; },
                                [this](qint64 v) { editSettings([v](ImageSettings &s) { s.longest = v; }); }, QStringLiteral("px"), 74, *longest);
    QHBoxLayout *dimensions = boxOf(m_dimensionsBox);
    m_width = makeNumberField([&state] { return state.settings().width; },
                              [this](qint64 v) { editSettings([v](ImageSettings &s) { s.width = v; }); }, {}, 52, *dimensions);
    dimensions->addWidget(inkLabel(QStringLiteral("×"), PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
    m_height = makeNumberField([&state] { return state.settings().height; },
                               [this](qint64 v) { editSettings([v](ImageSettings &s) { s.height = v; }); }, {}, 52, *dimensions);
    row->addWidget(m_percentBox);
    row->addWidget(m_longestBox);
    row->addWidget(m_dimensionsBox);
    return resize;
}

QWidget *ImageToolsPanelView::makeSettingsRows()
{
    auto *rows = new QWidget;
    auto *column = tightColumn(rows, 12);
    QStringList labels;
    for (ImgFormat format : allCases<ImgFormat>())
        labels << label(format);
    m_formats = new Segmented(labels, false, [this](int index) {
        editSettings([index](ImageSettings &s) { s.format = allCases<ImgFormat>()[size_t(index)]; });
    });
    column->addWidget(section(L10n::string(QStringLiteral("imgtools.format")), m_formats));

    m_qualityRow = new QWidget;
    auto *quality = tightRow(m_qualityRow, 10);
    auto *qualityLabel = inkLabel(L10n::string(QStringLiteral("imgtools.quality")), PanelText::font(11, QFont::Normal), PanelInk::tertiary());
    qualityLabel->setFixedWidth(40);
    quality->addWidget(qualityLabel);
    m_quality = new QSlider(Qt::Horizontal);
    m_quality->setRange(10, 100);
    connect(m_quality, &QSlider::valueChanged, this, [this](int value) {
        editSettings([value](ImageSettings &s) { s.quality = value / 100.0; });
    });
    quality->addWidget(m_quality, 1);
    m_qualityValue = inkLabel({}, PanelText::monospace(12), PanelInk::white(0.85));
    m_qualityValue->setFixedWidth(38);
    m_qualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    quality->addWidget(m_qualityValue);
    column->addWidget(m_qualityRow);

    column->addWidget(section(L10n::string(QStringLiteral("imgtools.resize")), makeResizeRow()));

    auto *metadata = new QWidget;
    auto *row = new QHBoxLayout(metadata);
    row->setContentsMargins(0, 3, 0, 3);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(inkLabel(L10n::string(QStringLiteral("imgtools.strip")), PanelText::font(12, QFont::Normal), PanelInk::white(0.80)));
    texts->addWidget(inkLabel(L10n::string(QStringLiteral("imgtools.strip.sub")), PanelText::font(10.5, QFont::Normal), PanelInk::white(0.40)));
    row->addLayout(texts, 1);
    m_stripSwitch = new SwitchToggle(motion(), [this] { editSettings([](ImageSettings &s) { s.strip = !s.strip; }); });
    row->addWidget(m_stripSwitch);
    column->addWidget(metadata);
    return rows;
}

QWidget *ImageToolsPanelView::makeEstimateAndExport()
{
    auto *area = new QWidget;
    auto *column = tightColumn(area, 8);

    auto *estimate = new SurfaceBox(PanelInk::white(0.04), 9);
    auto *estimateRow = new QHBoxLayout(estimate);
    estimateRow->setContentsMargins(9, 9, 9, 9);
    estimateRow->setSpacing(8);
    estimateRow->addStretch(1);
    m_estimateLine = inkLabel({}, PanelText::monospace(12), PanelInk::white(0.55));
    m_estimateLine->setTextFormat(Qt::RichText);
    estimateRow->addWidget(m_estimateLine);
    m_estimateSpinner = new PanelSpinner(11, PanelInk::secondary(), m_services.scheduler);
    estimateRow->addWidget(m_estimateSpinner);
    estimateRow->addStretch(1);
    column->addWidget(estimate);

    m_loadedHint = new HintLabel(PanelText::font(11, QFont::Normal), hintOrange());
    column->addWidget(m_loadedHint);

    m_idleExport = new QWidget;
    auto *idle = tightColumn(m_idleExport, 8);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    m_export = new Pill({}, true, true, [this] { m_services.state.exportAll(); }, motion());
    m_copy = new Pill({}, false, false, [this] { m_services.state.copyProcessed(); }, motion());
    pills->addWidget(m_export, 1);
    pills->addWidget(m_copy);
    idle->addLayout(pills);
    m_confirmationRow = new QWidget;
    auto *confirmation = tightRow(m_confirmationRow, 6);
    confirmation->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 11, goodInk()));
    m_confirmation = inkLabel({}, PanelText::font(11, QFont::Normal), PanelInk::white(0.60));
    confirmation->addWidget(m_confirmation, 1);
    auto *reveal = new QPushButton(L10n::string(QStringLiteral("imgtools.reveal")));
    reveal->setFlat(true);
    reveal->setFont(PanelText::font(11, QFont::Normal));
    reveal->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }").arg(accentBrightInk().name()));
    new PointingCursor(*reveal);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (const auto &url = m_services.state.exportedURL())
            m_services.workspace.revealItems({*url}, [notify = m_services.notify](const std::optional<QString> &error) {
                if (!error)
                    return;
                Log::error(QStringLiteral("imgtools"), QStringLiteral("reveal: ") + *error);
                if (notify)
                    notify(L10n::string(QStringLiteral("imgtools.revealFailed")), QStringLiteral("exclamationmark.triangle.fill"));
            });
    });
    m_reveal = reveal;
    confirmation->addWidget(reveal);
    idle->addWidget(m_confirmationRow);
    column->addWidget(m_idleExport);

    m_busyExport = new QWidget;
    auto *busy = tightColumn(m_busyExport, 8);
    auto *counterRow = new QHBoxLayout;
    counterRow->addWidget(inkLabel(L10n::string(QStringLiteral("imgtools.exporting")), PanelText::font(12, QFont::Normal), PanelInk::white(0.75)));
    counterRow->addStretch(1);
    m_counter = inkLabel({}, PanelText::monospace(12), PanelInk::white(0.60));
    counterRow->addWidget(m_counter);
    busy->addLayout(counterRow);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    busy->addWidget(m_progress);
    m_cancel = new Pill(L10n::string(QStringLiteral("imgtools.cancel")), false, true, [this] { m_services.state.cancelExport(); }, motion());
    busy->addWidget(m_cancel);
    column->addWidget(m_busyExport);
    return area;
}

void ImageToolsPanelView::setHeicAvailable(bool available)
{
    const int heic = int(std::find(allCases<ImgFormat>().begin(), allCases<ImgFormat>().end(), ImgFormat::heic) - allCases<ImgFormat>().begin());
    m_formats->setEnabledAt(heic, available, available ? QString() : L10n::string(QStringLiteral("imgtools.heicUnavailable")));
}

qint64 ImageToolsPanelView::digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isNumber() && digits.size() < 6)
            digits += c;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

void ImageToolsPanelView::editSettings(const std::function<void(ImageSettings &)> &edit)
{
    ImageSettings settings = m_services.state.settings();
    edit(settings);
    m_services.state.setSettings(settings);
}

void ImageToolsPanelView::refresh()
{
    const ImageToolsPanelState &state = m_services.state;
    m_pages->setCurrentIndex(state.sources().isEmpty() ? 0 : 1);
    // What failed names itself, also where nothing loaded.
    const std::optional<QString> hint = state.failureHint() ? state.failureHint() : state.loadHint();
    m_emptyHint->setNotice(hint.value_or(L10n::string(QStringLiteral("imgtools.batchHint"))));
    m_emptyHint->setColour(hint ? hintOrange() : PanelInk::white(0.35));
    m_loadingMark->setVisible(state.loading());
    m_loadedHint->setVisible(hint.has_value());
    m_loadedHint->setNotice(hint.value_or(QString()));
    if (state.sources().isEmpty())
        return;
    refreshTop();
    refreshSettings();
    refreshEstimate();
    refreshExport();
}

void ImageToolsPanelView::refreshTop()
{
    const ImageToolsPanelState &state = m_services.state;
    const bool single = state.sources().size() == 1;
    m_previewRow->setVisible(single);
    m_sourceBar->setVisible(!single);
    m_strip->setVisible(!single);
    if (single) {
        const SourceImage &source = state.sources().first();
        m_previewThumb->setPixmap(filledThumbnail(source.preview, 56));
        m_previewName->setText(m_previewName->fontMetrics().elidedText(source.displayName, Qt::ElideMiddle, 260));
        const ImageTools::PixelSize target = ImageTools::targetSize(source, state.settings());
        QString details = sizeText(source.pixelWidth, source.pixelHeight);
        if (target.w != source.pixelWidth || target.h != source.pixelHeight)
            details += QStringLiteral(" → <span style=\"color:%1\">%2</span>").arg(accentBrightInk().name(), sizeText(target.w, target.h));
        m_details->setText(details + QStringLiteral(" · ") + ImageTools::humanSize(source.byteCount));
        return;
    }
    const bool folder = state.sourceFolder().has_value();
    m_barIcon->setPixmap(QPixmap::fromImage(SymbolIcon::render(folder ? QStringLiteral("folder.fill") : QStringLiteral("photo.stack"), 14, accentBrightInk())));
    const QString title = folder ? QFileInfo(*state.sourceFolder()).fileName() : Lp(QStringLiteral("imgtools.count"), state.sources().size());
    m_barTitle->setText(title.toHtmlEscaped() + QStringLiteral(" <span style=\"color:%1\">· %2</span>")
                                                     .arg(PanelInk::white(0.42).name(QColor::HexArgb), ImageTools::humanSize(state.totalBytes())));
    refreshStrip();
}

// Cells sit at fixed places and are made only once the strip scrolls them into view.
void ImageToolsPanelView::refreshStrip()
{
    QStringList keys;
    for (const SourceImage &source : m_services.state.sources())
        keys << ImageToolsPanelState::sourceKey(source);
    if (keys == m_stripKeys)
        return;
    m_stripKeys = keys;
    // Later: the click that removed a source is still running in its cell.
    for (QWidget *cell : std::as_const(m_cells)) {
        cell->hide();
        cell->deleteLater();
    }
    m_cells.clear();
    m_stripCells->setFixedSize(2 + int(keys.size()) * (ThumbCell::side + 7) - 7, 62);
    buildVisibleCells();
}

void ImageToolsPanelView::buildVisibleCells()
{
    const auto *scroll = static_cast<QScrollArea *>(m_strip);
    // The card has a fixed width, and so has the strip in it.
    const int visibleEnd = scroll->horizontalScrollBar()->value() + contentSize.width() - 2 * 14;
    const QList<SourceImage> &sources = m_services.state.sources();
    for (int index = int(m_cells.size()); index < sources.size() && 1 + index * (ThumbCell::side + 7) < visibleEnd; ++index) {
        auto *cell = new ThumbCell(sources[index].preview, [this, index] { m_services.state.remove(index); }, m_stripCells);
        cell->move(1 + index * (ThumbCell::side + 7), 2);
        cell->show();
        m_cells << cell;
    }
}

void ImageToolsPanelView::refreshSettings()
{
    const ImageSettings &settings = m_services.state.settings();
    const auto formats = allCases<ImgFormat>();
    m_formats->setSelected(int(std::find(formats.begin(), formats.end(), settings.format) - formats.begin()));
    m_qualityRow->setVisible(!isLossless(settings.format));
    {
        const QSignalBlocker blocker(m_quality);
        m_quality->setValue(int(std::lround(settings.quality * 100)));
    }
    m_qualityValue->setText(QString::number(m_quality->value()) + QLatin1Char('%'));
    const auto modes = allCases<ResizeMode>();
    m_modes->setSelected(int(std::find(modes.begin(), modes.end(), settings.mode) - modes.begin()));
    m_percentBox->setVisible(settings.mode == ResizeMode::percent);
    m_longestBox->setVisible(settings.mode == ResizeMode::longest);
    m_dimensionsBox->setVisible(settings.mode == ResizeMode::dimensions);
    for (const auto &[field, value] : {std::pair{m_percent, settings.percentInt()}, std::pair{m_longest, settings.longest},
                                       std::pair{m_width, settings.width}, std::pair{m_height, settings.height}}) {
        if (field->text() != QString::number(value))
            field->setText(QString::number(value));
    }
    m_stripSwitch->setOn(settings.strip);
}

void ImageToolsPanelView::refreshEstimate()
{
    const ImageToolsPanelState &state = m_services.state;
    QString line = ImageTools::humanSize(state.totalBytes()) + QStringLiteral("  →  ");
    m_estimateSpinner->setVisible(state.estimating());
    const auto total = state.estimating() ? std::nullopt : state.estimatedTotal();
    if (total) {
        line += QStringLiteral("<span style=\"color:%1; font-weight:500\">≈ %2</span>").arg(goodInk().name(), ImageTools::humanSize(*total));
        const auto saving = qint64((1.0 - double(*total) / double(std::max<qint64>(state.totalBytes(), 1))) * 100.0);
        if (saving >= 1)
            line += QStringLiteral(" <span style=\"color:%1\">−%2%</span>").arg(PanelInk::white(0.35).name(QColor::HexArgb)).arg(saving);
    }
    if (state.sources().size() >= 2)
        line += QStringLiteral(" <span style=\"color:%1\">· %2</span>")
                    .arg(PanelInk::white(0.35).name(QColor::HexArgb), Lp(QStringLiteral("imgtools.count"), state.sources().size()));
    m_estimateLine->setText(line);
}

void ImageToolsPanelView::refreshExport()
{
    const ImageToolsPanelState &state = m_services.state;
    m_busyExport->setVisible(state.exporting());
    m_idleExport->setVisible(!state.exporting());
    m_counter->setText(QStringLiteral("%1 / %2").arg(state.exportProgress()).arg(state.exportTotal()));
    m_progress->setRange(0, std::max(state.exportTotal(), 1));
    m_progress->setValue(state.exportProgress());
    const bool several = state.sources().size() >= 2;
    m_export->setTitle(several ? Lp(QStringLiteral("imgtools.exportN"), state.sources().size()) : L10n::string(QStringLiteral("imgtools.export")));
    m_copy->setVisible(!several);
    m_copy->setEnabled(!state.copyBusy());
    m_copy->setTitle(L10n::string(state.copied() ? QStringLiteral("imgtools.copied") : QStringLiteral("imgtools.copy")));
    const bool confirmed = state.exportedCount() >= 1 && state.exportedURL();
    m_confirmationRow->setVisible(confirmed);
    m_confirmation->setText(Lp(QStringLiteral("imgtools.exported"), state.exportedCount()));
}

void ImageToolsPanelView::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_dropZone->update();
    if (targeted && m_services.onRaise)
        m_services.onRaise();
}

void ImageToolsPanelView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls() && !event->mimeData()->hasImage())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ImageToolsPanelView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void ImageToolsPanelView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    const QMimeData *data = event->mimeData();
    QList<QImage> images;
    if (data->hasImage())
        images << qvariant_cast<QImage>(data->imageData());
    event->acceptProposedAction();
    m_services.state.handleDrop(data->urls(), images);
}

} // namespace tavrix
