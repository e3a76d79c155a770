#pragma once

#include "DAVev/Net/CorvathOAuthProviderV3.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace tavrix {

// The 17-pixel mark of a sign-in provider's button: the Apple symbol, the Google picture or
// the GitHub outline in the text colour. A picture that cannot be read leaves the slot empty.
class ProviderMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 17;

    explicit ProviderMark(CorvathOAuthProviderV3 provider, QWidget *parent = nullptr);

    // The Google picture (144 × 144), read once; nothing when the bundle's file is unreadable.
    static const std::optional<QImage> &googleLogo();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CorvathOAuthProviderV3 m_provider;
};

} // namespace tavrix
