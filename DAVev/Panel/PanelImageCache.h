#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <list>
#include <unordered_map>

namespace tavrix {

// The pictures the panels draw again and again (glows, shadows, symbols), kept by the inputs
// they are made from, the device pixel ratio always among them. Bounded by a count and by
// bytes, least recently used first out. Main thread only.
class PanelImageCache {
public:
    // The launcher's caps, each in two looks, with the lift's shadow steps, lifted caps and name
    // bubbles of the keys a pointer crosses: fewer, and a hovered show made its shadows again.
    static constexpr qsizetype maxEntries = 256;
    static constexpr qsizetype maxBytes = 24 * 1024 * 1024;

    static PanelImageCache &shared();

    // The image made by `make` for `key`; `make` runs only when none is kept.
    QImage image(const QByteArray &key, const std::function<QImage()> &make);
    // Drops every entry (the theme changed: the colours the entries were made in are gone).
    void clear();

    qsizetype count() const { return qsizetype(m_entries.size()); }
    qsizetype bytes() const { return m_bytes; }

private:
    struct Entry {
        QByteArray key;
        QImage image;
    };

    void trim();

    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<QByteArray, std::list<Entry>::iterator> m_index;
    qsizetype m_bytes = 0;
};

// Builds a cache key from the values an image is made from.
class PanelImageKey {
public:
    explicit PanelImageKey(const char *kind) : m_bytes(kind) {}

    PanelImageKey &operator<<(double value);
    PanelImageKey &operator<<(const QString &value);
    PanelImageKey &operator<<(const QColor &value);
    PanelImageKey &operator<<(const QSizeF &value);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace tavrix
