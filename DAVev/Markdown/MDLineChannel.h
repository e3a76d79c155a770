#pragma once

#include <QObject>

namespace tavrix {

// A source line (maybe fractional) passed between the source pane and the preview. Every
// assignment is announced, equal values included. `generation` tells a new request for the same
// line from a repeated announcement, so a follower carries out each request once.
class MDLineChannel : public QObject {
    Q_OBJECT
public:
    explicit MDLineChannel(double line, QObject *parent = nullptr) : QObject(parent), m_line(line) {}

    double line() const { return m_line; }
    qint64 generation() const { return m_generation; }

    // Announces the line and leaves `generation` alone.
    void setLine(double line);
    // A request: announces the line, then raises `generation`. (`emit` is a Qt keyword.)
    void emitLine(double line);

signals:
    void lineChanged(double line);

private:
    double m_line;
    qint64 m_generation = 0;
};

} // namespace tavrix
