#include "DAVev/DevTools/QRToolView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/DevTools/CopyFlash.h"
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/Engine/DevQR.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/DevTools/WarningRow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr double cardSide = 148;
constexpr double codeSide = 124;

// The white card holding the code, drawn without smoothing so modules keep sharp edges.
class Preview : public QWidget {
public:
    Preview(const std::optional<QImage> &code, QWidget *parent) : QWidget(parent), m_code(code)
    {
        setFixedSize(int(cardSide), int(cardSide));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 12), Qt::white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const double inset = (cardSide - codeSide) / 2;
        if (m_code) {
            painter.drawImage(QRectF(inset, inset, codeSide, codeSide), *m_code);
            return;
        }
        const QImage symbol = SymbolIcon::render(QStringLiteral("qrcode"), 40, QColor::fromRgbF(0, 0, 0, 0.18f), devicePixelRatioF());
        const QString text = L("devtools.qr.empty");
        const QFont font = PanelText::font(10.5, QFont::Normal);
        // A text wider than the card wraps onto further lines, centred, within the code's width.
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        const double textWidth = codeSide;
        const double textHeight = QFontMetricsF(font).boundingRect(QRectF(0, 0, textWidth, cardSide), flags, text).height();
        const double top = (cardSide - 40 - 8 - textHeight) / 2;
        painter.drawImage(QPointF((cardSide - 40) / 2, top), symbol);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.3f));
        painter.drawText(QRectF((cardSide - textWidth) / 2, top + 48, textWidth, textHeight), flags, text);
    }

private:
    const std::optional<QImage> &m_code;
};

// The dashed zone that takes dropped images and local image files, lit while one hovers.
class DropZone : public QWidget {
public:
    DropZone(std::function<bool(const QMimeData &)> onDrop, QWidget *parent) : QWidget(parent), m_onDrop(std::move(onDrop))
    {
        setAcceptDrops(true);
        setFixedHeight(150);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    bool isTargeted() const { return m_targeted; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Web addresses and remote files are refused here, before anything could fetch them.
        if (!QRToolView::accepts(*event->mimeData()))
            return event->ignore();
        setTargeted(true);
        event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { setTargeted(false); }
    void dropEvent(QDropEvent *event) override
    {
        setTargeted(false);
        if (m_onDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = PanelShape::continuousRect(area, 12);
        painter.fillPath(shape, PanelInk::withOpacity(PanelInk::accent(), m_targeted ? 0.14 : 0.05));
        QPen dash(PanelInk::withOpacity(PanelInk::accent(), m_targeted ? 0.8 : 0.25), 1);
        dash.setDashPattern({5, 4});
        painter.strokePath(shape, dash);
    }

private:
    void setTargeted(bool targeted)
    {
        m_targeted = targeted;
        update();
    }

    std::function<bool(const QMimeData &)> m_onDrop;
    bool m_targeted = false;
};

QLabel *symbolLabel(const QString &symbol, double size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, size, colour, parent->devicePixelRatioF())));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QRToolView::QRToolView(DevToolsServices services, QWidget *parent)
    : QWidget(parent), m_services(services), m_copied(new devtools::CopyFlash(services.scheduler, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    m_modes = new SegmentedBar({L("devtools.qr.generate"), L("devtools.qr.decode")},
                                         [this](int index) { setDecodeMode(index == 1); }, this);
    m_modes->setSelected(0);
    column->addWidget(m_modes);
    m_bodies = new QStackedLayout;
    m_bodies->addWidget(generateBody());
    m_bodies->addWidget(decodeBody());
    column->addLayout(m_bodies);
    column->addStretch(1);
    connect(m_copied, &devtools::CopyFlash::changed, this, [this] {
        const bool copied = m_copied->isShowing();
        m_copyImage->setTitle(L(copied ? "devtools.copied" : "devtools.qr.copyImg"));
        m_copyText->setTitle(L(copied ? "devtools.copied" : "devtools.copy"));
    });
    generate();
}

QWidget *QRToolView::generateBody()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    m_text = new ToolField(L("devtools.qr.placeholder"), {PanelText::font(12.5, QFont::Normal), 12, 9, 8}, body);
    connect(m_text, &QLineEdit::textChanged, this, [this] {
        m_saveFailed->setMessage(std::nullopt);
        generate();
    });
    column->addWidget(m_text);
    m_preview = new Preview(m_code, body);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    m_buttons = new QWidget(body);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_save = new devtools::Pill(L("devtools.qr.save"), true, false, [this] { save(); }, m_services.scheduler, m_buttons);
    m_copyImage = new devtools::Pill(L("devtools.qr.copyImg"), false, false, [this] { copyImage(); }, m_services.scheduler, m_buttons);
    row->addWidget(m_save);
    row->addWidget(m_copyImage);
    column->addWidget(m_buttons, 0, Qt::AlignHCenter);
    m_saveFailed = new devtools::WarningRow({}, body);
    column->addWidget(m_saveFailed);
    return body;
}

QWidget *QRToolView::decodeBody()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_dropZone = new DropZone([this](const QMimeData &data) { return drop(data); }, body);
    auto *inside = new QVBoxLayout(m_dropZone);
    inside->setSpacing(9);
    inside->addStretch(1);
    inside->addWidget(symbolLabel(QStringLiteral("qrcode.viewfinder"), 30, PanelInk::secondary(), m_dropZone));
    auto *hint = new PanelLabel(L("devtools.qr.drop"), PanelText::font(11.5, QFont::Normal), PanelInk::tertiary(), m_dropZone);
    hint->setAlignment(Qt::AlignCenter);
    inside->addWidget(hint);
    m_choose = new devtools::Pill(L("devtools.qr.choose"), true, false, [this] { choose(); }, m_services.scheduler, m_dropZone);
    inside->addWidget(m_choose, 0, Qt::AlignHCenter);
    inside->addStretch(1);
    column->addWidget(m_dropZone);

    m_result = new QWidget(body);
    m_result->setAttribute(Qt::WA_StyledBackground);
    m_result->setStyleSheet(QStringLiteral("QWidget#qrResult { background: rgba(255, 255, 255, 14); border-radius: 10px; }"));
    m_result->setObjectName(QStringLiteral("qrResult"));
    auto *result = new QVBoxLayout(m_result);
    result->setContentsMargins(11, 11, 11, 11);
    result->setSpacing(8);
    m_resultText = new PanelLabel({}, PanelText::monospace(12), PanelInk::primary(), m_result);
    m_resultText->setWordWrap(true);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(m_resultText);
    m_copyText = new devtools::Pill(L("devtools.copy"), false, false, [this] { copyText(); }, m_services.scheduler, m_result);
    result->addWidget(m_copyText, 0, Qt::AlignLeft);
    m_result->hide();
    column->addWidget(m_result);
    m_decodeFailed = new devtools::WarningRow({}, body);
    column->addWidget(m_decodeFailed);
    return body;
}

void QRToolView::setDecodeMode(bool decode)
{
    m_decodeMode = decode;
    m_modes->setSelected(decode ? 1 : 0);
    m_bodies->setCurrentIndex(decode ? 1 : 0);
}

void QRToolView::generate()
{
    m_code = DevQR::generate(m_text->text());
    if (!m_code && !m_text->text().isEmpty())
        if (std::optional<QString> problem = DevQR::unavailable())
            m_saveFailed->setMessage(problem);
    m_buttons->setEnabled(m_code.has_value());
    for (devtools::Pill *pill : {m_save, m_copyImage})
        pill->setOpacity(m_code ? 1.0 : 0.4);
    m_preview->update();
}

std::optional<QByteArray> QRToolView::pngData() const
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!m_code || !buffer.open(QIODevice::WriteOnly) || !m_code->save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

void QRToolView::save()
{
    const auto png = pngData();
    if (!png)
        return;
    m_services.chooser.savePNG(window(), QString::fromLatin1(proposedName), [self = QPointer(this), png = *png](std::optional<QString> path) {
        if (self && path)
            self->write(*path, png);
    });
}

void QRToolView::write(const QString &path, const QByteArray &png)
{
    QSaveFile file(path);
    // Owner-only before the first byte lands.
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(png) == png.size() && file.commit();
    if (written) {
        m_saveFailed->setMessage(std::nullopt);
        return;
    }
    const QString reason = file.errorString();
    Log::error(QStringLiteral("devtools"), QStringLiteral("QR code not saved: ") + reason);
    m_saveFailed->setMessage(L("devtools.qr.saveFailed", QFileInfo(path).fileName(), reason));
}

void QRToolView::copyImage()
{
    const auto png = pngData();
    if (!png)
        return;
    m_services.pasteboard.write({.text = {}, .items = {}, .png = *png});
    m_copied->flash();
}

void QRToolView::copyText()
{
    if (!m_decoded)
        return;
    m_services.pasteboard.write({.text = *m_decoded, .items = {}, .png = {}});
    m_copied->flash();
}

void QRToolView::choose()
{
    m_services.chooser.openImage(window(), [self = QPointer(this)](std::optional<QString> path) {
        if (self && path)
            self->decodeFile(*path);
    });
}

bool QRToolView::accepts(const QMimeData &data)
{
    if (data.hasImage())
        return true;
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

bool QRToolView::drop(const QMimeData &data)
{
    if (data.hasImage()) {
        decodeImage(qvariant_cast<QImage>(data.imageData()));
        return true;
    }
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile()) {
            decodeFile(url.toLocalFile());
            return true;
        }
    }
    return false;
}

void QRToolView::decodeFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_decoded.reset();
        m_decodeFailed->setMessage(L("devtools.qr.unreadable"));
        showDecoded();
        return;
    }
    decodeImage(image);
}

void QRToolView::decodeImage(const QImage &image)
{
    m_decoded = image.isNull() ? std::nullopt : DevQR::decode(image);
    if (m_decoded)
        m_decodeFailed->setMessage(std::nullopt);
    else
        m_decodeFailed->setMessage(DevQR::unavailable().value_or(L("devtools.qr.none")));
    showDecoded();
}

void QRToolView::showDecoded()
{
    m_resultText->setText(m_decoded.value_or(QString()));
    m_result->setVisible(m_decoded.has_value());
}

std::optional<QString> QRToolView::decodeFailure() const
{
    return m_decodeFailed->message();
}

std::optional<QString> QRToolView::saveFailure() const
{
    return m_saveFailed->message();
}

} // namespace tavrix
