#pragma once

#include <QString>

#include <optional>
#include <ostream>

// Readable gtest failure messages for Qt texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
