#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace tavrix::platform {

// Why an image could not be read: the words are meant for the user.
class TextRecognitionError : public std::runtime_error {
public:
    explicit TextRecognitionError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Turns the text in an image into a string.
class TextRecognizer {
public:
    // For callers without a preference of their own, in priority order.
    static inline const QStringList defaultLanguages = {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
                                                        QStringLiteral("en-US")};

    virtual ~TextRecognizer() = default;

    // The image's text lines, top to bottom, joined by "\n" ("" when there is no text), read in
    // the languages given (BCP 47 identifiers, first preferred). Resumes the caller on the main
    // thread exactly once: with the text, or by throwing TextRecognitionError. Calls may overlap.
    virtual QCoro::Task<QString> recognize(QImage image, QStringList languages) = 0;
};

} // namespace tavrix::platform
