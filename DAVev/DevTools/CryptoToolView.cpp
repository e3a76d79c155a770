#include "DAVev/DevTools/CryptoToolView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/AESSection.h"
#include "DAVev/DevTools/CopyFlash.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/DevTools/WarningRow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr double boxRadius = 10;
constexpr int inputMinimumHeight = 44;
constexpr int outputMinimumHeight = 64;

// The upper-case and url-safe switch: accent text on an accent tint while on.
class ToggleChip : public QAbstractButton {
public:
    explicit ToggleChip(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        new PointingCursor(*this);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font(true));
        return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 20, std::ceil(metrics.height()) + 12).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 7),
                         isChecked() ? PanelInk::withOpacity(PanelInk::accent(), 0.16) : PanelInk::white(0.05));
        painter.setFont(font(isChecked()));
        painter.setPen(isChecked() ? PanelInk::rgb(0.62, 0.70, 1.0) : PanelInk::tertiary());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QFont font(bool on) { return PanelText::font(11, on ? QFont::DemiBold : QFont::Normal); }
};

// The input and output boxes: a surface with a hairline inside its edge.
class Box : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), boxRadius), PanelInk::surface());
        PanelShape::strokeInside(painter, rect(), boxRadius, PanelInk::hairline());
    }
};

template <typename Enum>
QStringList labelsOf()
{
    QStringList out;
    for (const Enum value : allCases<Enum>())
        out << rawValue(value);
    return out;
}

template <typename Enum>
int indexOf(Enum value)
{
    const auto all = allCases<Enum>();
    return int(std::find(all.begin(), all.end(), value) - all.begin());
}

} // namespace

CryptoToolView::CryptoToolView(DevToolsServices services, QWidget *parent)
    : QWidget(parent), m_services(services), m_copied(new devtools::CopyFlash(services.scheduler, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(11);

    m_category = new SegmentedBar({L("devtools.crypto.cat.hash"), L("devtools.crypto.cat.encode"), QStringLiteral("AES")},
                                            [this](int index) { chooseCategory(allCases<DevCrypto::Category>()[std::size_t(index)]); },
                                            this);
    m_category->setSelected(0);
    column->addWidget(m_category);
    column->addWidget(controlsRow());

    m_secondary = new QWidget(this);
    auto *secondary = new QVBoxLayout(m_secondary);
    secondary->setContentsMargins(0, 0, 0, 0);
    m_oneWay = new QWidget(m_secondary);
    m_oneWay->setFixedHeight(26);
    auto *note = new QHBoxLayout(m_oneWay);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(6);
    auto *arrow = new QLabel(m_oneWay);
    arrow->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("arrow.right"), 9.5, PanelInk::quaternary(), devicePixelRatioF())));
    note->addWidget(arrow);
    note->addWidget(new PanelLabel(L("devtools.crypto.oneway"), PanelText::font(11, QFont::Normal), PanelInk::tertiary(), m_oneWay), 1);
    secondary->addWidget(m_oneWay);
    m_direction = new SegmentedBar({L("devtools.crypto.encode"), L("devtools.crypto.decode")},
                                             [this](int index) { setDecoding(index == 1); }, m_secondary);
    secondary->addWidget(m_direction);
    column->addWidget(m_secondary);

    m_aes = new AESSection(false, [this](bool decrypting) { setDecoding(decrypting); }, services.scheduler, this);
    connect(m_aes, &AESSection::changed, this, &CryptoToolView::refresh);
    column->addWidget(m_aes);

    m_input = new devtools::ToolEditor(L("devtools.crypto.placeholder"), this);
    m_input->setBound(inputBound);
    connect(m_input, &devtools::ToolEditor::textChanged, this, &CryptoToolView::refresh);
    connect(m_input, &devtools::ToolEditor::refused, this, &CryptoToolView::refuse);
    column->addWidget(m_input, 1);
    QWidget *output = outputBlock();
    column->addWidget(output, 1);
    // The controls keep their own height; the input and the output share what is left, down to
    // a few lines each, which is all the AES section leaves them.
    for (QWidget *controls : {static_cast<QWidget *>(m_category), m_controls, m_secondary, static_cast<QWidget *>(m_aes)})
        controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_input->setMinimumHeight(inputMinimumHeight);
    output->setMinimumHeight(outputMinimumHeight);

    connect(m_copied, &devtools::CopyFlash::changed, this,
            [this] { m_copy->setTitle(L(m_copied->isShowing() ? "devtools.copied" : "devtools.copy")); });
    refresh();
}

QWidget *CryptoToolView::controlsRow()
{
    m_controls = new QWidget(this);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_algorithm = new MenuButton(labelsOf<DevCrypto::Hash>(), 0,
                                           [this](int index) {
                                               if (m_categoryValue == DevCrypto::Category::hash)
                                                   chooseHash(allCases<DevCrypto::Hash>()[std::size_t(index)]);
                                               else
                                                   chooseEncoding(allCases<DevCrypto::Encoding>()[std::size_t(index)]);
                                           },
                                           {12.5, QFont::Medium, 9, 6, 12, 8, 8, false}, m_controls);
    row->addWidget(m_algorithm);
    row->addStretch(1);
    row->addSpacing(8);
    m_toggle = new ToggleChip(m_controls);
    connect(m_toggle, &QAbstractButton::clicked, this, &CryptoToolView::toggle);
    row->addWidget(m_toggle);
    return m_controls;
}

QWidget *CryptoToolView::outputBlock()
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto *header = new QHBoxLayout;
    header->addWidget(new PanelLabel(L("devtools.crypto.output"), PanelText::font(11, QFont::Normal), PanelInk::tertiary(), block));
    header->addStretch(1);
    m_copy = new devtools::Pill(L("devtools.copy"), false, false,
                                [this] {
                                    m_services.pasteboard.write({.text = m_result.out, .items = {}, .png = {}});
                                    m_copied->flash();
                                },
                                m_services.scheduler, block);
    header->addWidget(m_copy);
    column->addLayout(header);

    auto *box = new Box(block);
    m_outputStack = new QStackedLayout(box);
    auto *errorPage = new QWidget(box);
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(12, 11, 12, 11);
    m_error = new devtools::WarningRow({QStringLiteral("exclamationmark.circle.fill"), 11, 0.9, 0}, errorPage);
    errorLayout->addWidget(m_error);
    errorLayout->addStretch(1);
    m_outputStack->addWidget(errorPage);
    auto *outputPage = new QWidget(box);
    auto *outputLayout = new QVBoxLayout(outputPage);
    // The document's own 4 point margin makes up the rest of the 12 × 11 inset.
    outputLayout->setContentsMargins(8, 7, 8, 7);
    m_output = new QPlainTextEdit(outputPage);
    outputLayout->addWidget(m_output);
    m_output->setReadOnly(true);
    m_output->setFrameShape(QFrame::NoFrame);
    m_output->setFont(PanelText::monospace(12));
    m_output->setFocusPolicy(Qt::ClickFocus);
    ToolField::applyInk(*m_output);
    m_output->viewport()->setAutoFillBackground(false);
    m_outputStack->addWidget(outputPage);
    m_empty = new PanelLabel(L("devtools.crypto.empty"), PanelText::monospace(12), PanelInk::quaternary(), box);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_empty->setContentsMargins(13, 12, 13, 12);
    m_outputStack->addWidget(m_empty);
    column->addWidget(box, 1);
    return block;
}

void CryptoToolView::chooseCategory(DevCrypto::Category category)
{
    m_categoryValue = category;
    m_category->setSelected(indexOf(category));
    refresh();
}

void CryptoToolView::chooseHash(DevCrypto::Hash hash)
{
    m_hash = hash;
    refresh();
}

void CryptoToolView::chooseEncoding(DevCrypto::Encoding encoding)
{
    m_encoding = encoding;
    refresh();
}

void CryptoToolView::setDecoding(bool decoding)
{
    m_decoding = decoding;
    refresh();
}

void CryptoToolView::toggle()
{
    if (m_categoryValue == DevCrypto::Category::hash)
        m_uppercase = !m_uppercase;
    else
        m_urlSafe = !m_urlSafe;
    refresh();
}

bool CryptoToolView::isToggleOn() const
{
    return m_categoryValue == DevCrypto::Category::hash ? m_uppercase : m_urlSafe;
}

CryptoToolView::Result CryptoToolView::compute() const
{
    const QString text = m_input->text();
    if (text.isEmpty())
        return {};
    const auto fromResult = [](const DevResult &result) {
        return Result{result.text.value_or(QString()), result.error ? std::optional(result.error->text()) : std::nullopt};
    };
    switch (m_categoryValue) {
    case DevCrypto::Category::hash: return {DevCrypto::hashText(text, m_hash, m_uppercase), std::nullopt};
    case DevCrypto::Category::encode:
        if (!m_decoding)
            return {DevCrypto::encode(text, m_encoding, m_urlSafe), std::nullopt};
        return fromResult(DevCrypto::decode(text, m_encoding, m_urlSafe));
    case DevCrypto::Category::aes:
        return fromResult(m_decoding ? DevCrypto::aesDecrypt(text, m_aes->params()) : DevCrypto::aesEncrypt(text, m_aes->params()));
    }
    return {};
}

void CryptoToolView::refresh()
{
    const bool hash = m_categoryValue == DevCrypto::Category::hash;
    const bool aes = m_categoryValue == DevCrypto::Category::aes;
    m_controls->setVisible(!aes);
    m_secondary->setVisible(!aes);
    m_aes->setVisible(aes);
    m_oneWay->setVisible(hash);
    m_direction->setVisible(!hash);
    m_direction->setSelected(m_decoding ? 1 : 0);
    m_aes->setDecrypting(m_decoding);
    m_algorithm->setItems(hash ? labelsOf<DevCrypto::Hash>() : labelsOf<DevCrypto::Encoding>(),
                          hash ? indexOf(m_hash) : indexOf(m_encoding));
    m_toggle->setText(hash ? QStringLiteral("ABC") : L("devtools.crypto.urlsafe"));
    m_toggle->setToolTip(hash ? L("devtools.crypto.upper") : QString());
    m_toggle->setChecked(isToggleOn());
    m_toggle->setVisible(hash || m_encoding == DevCrypto::Encoding::base64);
    m_toggle->updateGeometry();
    m_result = compute();
    showResult();
}

void CryptoToolView::showResult()
{
    m_copy->setVisible(!m_result.out.isEmpty());
    m_error->setMessage(m_result.err);
    if (m_result.err) {
        m_outputStack->setCurrentIndex(0);
    } else if (!m_result.out.isEmpty()) {
        // Encoded text has no word boundaries, and a line that has none costs the square of its
        // length to wrap at words. Decoded text is never longer than the input, whose field
        // wraps at words too.
        const bool decoded = m_decoding && m_categoryValue != DevCrypto::Category::hash;
        const auto wrap = decoded ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere;
        if (m_output->wordWrapMode() != wrap) {
            // The text shown is not laid out again in the other mode.
            m_output->clear();
            m_output->setWordWrapMode(wrap);
        }
        if (m_output->toPlainText() != m_result.out)
            m_output->setPlainText(m_result.out);
        m_outputStack->setCurrentIndex(1);
    } else {
        m_outputStack->setCurrentIndex(2);
    }
}

// The input stays as it was; the output box says why until the next change.
void CryptoToolView::refuse(const DevMessage &why)
{
    m_result = {{}, why.text()};
    showResult();
}

std::optional<QString> CryptoToolView::shownError() const
{
    return m_outputStack->currentIndex() == 0 ? m_error->message() : std::nullopt;
}

bool CryptoToolView::showsEmpty() const
{
    return m_outputStack->currentIndex() == 2;
}

} // namespace tavrix
