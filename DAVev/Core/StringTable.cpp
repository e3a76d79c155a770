#include "DAVev/Core/StringTable.h"

#include <QDir>
#include <QFile>

namespace tavrix {

namespace {

// A cursor over one file's text that knows its line number.
class Reader {
public:
    explicit Reader(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    int line() const { return m_line; }
    QChar peek(qsizetype ahead = 0) const { return m_at + ahead < m_text.size() ? m_text.at(m_at + ahead) : QChar(); }
    QChar take()
    {
        const QChar c = m_text.at(m_at++);
        if (c == QLatin1Char('\n'))
            ++m_line;
        return c;
    }

    // Skips white space and comments; false on an unterminated block comment.
    bool skipBlank()
    {
        while (!atEnd()) {
            if (peek().isSpace()) {
                take();
            } else if (peek() == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                while (!atEnd() && peek() != QLatin1Char('\n'))
                    take();
            } else if (peek() == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                take();
                take();
                while (!atEnd() && !(peek() == QLatin1Char('*') && peek(1) == QLatin1Char('/')))
                    take();
                if (atEnd())
                    return false;
                take();
                take();
            } else {
                return true;
            }
        }
        return true;
    }

    std::optional<QString> quoted()
    {
        if (peek() != QLatin1Char('"'))
            return std::nullopt;
        take();
        QString value;
        while (!atEnd()) {
            const QChar c = take();
            if (c == QLatin1Char('"'))
                return value;
            if (c != QLatin1Char('\\')) {
                value += c;
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar escaped = take();
            switch (escaped.unicode()) {
            case 'n': value += QLatin1Char('\n'); break;
            case 't': value += QLatin1Char('\t'); break;
            case 'r': value += QLatin1Char('\r'); break;
            case '"':
            case '\\': value += escaped; break;
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    bool expect(char c)
    {
        if (!skipBlank() || peek() != QLatin1Char(c))
            return false;
        take();
        return true;
    }

private:
    const QString &m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

} // namespace

std::optional<StringTable> StringTable::loadFolder(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    StringTable table;
    const QStringList files = dir.entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            table.m_faults << name + QStringLiteral(": cannot be read");
            continue;
        }
        table.parse(QString::fromUtf8(file.readAll()), name);
    }
    return table;
}

QStringList StringTable::parse(const QString &text, const QString &sourceName)
{
    QStringList faults;
    Reader reader(text);
    for (;;) {
        if (!reader.skipBlank()) {
            faults << QStringLiteral("%1:%2: unterminated comment").arg(sourceName).arg(reader.line());
            break;
        }
        if (reader.atEnd())
            break;
        const int line = reader.line();
        const auto key = reader.quoted();
        std::optional<QString> value;
        if (key && reader.expect('=') && reader.skipBlank())
            value = reader.quoted();
        if (!value || !reader.expect(';')) {
            // The rest of the file cannot be trusted once the structure is lost.
            faults << QStringLiteral("%1:%2: expected \"key\" = \"value\";").arg(sourceName).arg(line);
            break;
        }
        if (m_texts.contains(*key))
            faults << QStringLiteral("%1:%2: duplicate key %3").arg(sourceName).arg(line).arg(*key);
        else
            m_texts.insert(*key, *value);
    }
    m_faults << faults;
    return faults;
}

std::optional<QString> StringTable::value(const QString &key) const
{
    const auto found = m_texts.constFind(key);
    if (found == m_texts.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace tavrix
