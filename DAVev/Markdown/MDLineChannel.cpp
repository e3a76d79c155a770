#include "DAVev/Markdown/MDLineChannel.h"

namespace tavrix {

void MDLineChannel::setLine(double line)
{
    m_line = line;
    emit lineChanged(line);
}

void MDLineChannel::emitLine(double line)
{
    setLine(line);
    ++m_generation;
}

} // namespace tavrix
