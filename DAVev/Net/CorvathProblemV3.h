#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrix {

namespace platform {
struct HttpResponse;
}

// The problem document ("application/problem+json") of an error answer of the web service.
// Both clients accept one only when all six members are there, nothing else is, and every
// rule holds; each turns it into its own error.
struct CorvathProblemV3 {
    QString type;
    QString title;
    int status = 0;
    QString code;
    QString detail;
    QString requestId;

    // The valid document `body` carries for `response`, or nothing.
    static std::optional<CorvathProblemV3> read(const QByteArray &body, const platform::HttpResponse &response);
};

} // namespace tavrix
