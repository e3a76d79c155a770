#pragma once

#include "DAVev/Core/RGBAColor.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

// One built-in feature a key can be bound to, as the launcher draws and lists it.
struct FeatureDescriptor {
    QString id;
    QString nameKey;
    // Symbol name of the feature; the view maps it to an icon of its own.
    QString systemImage;
    RGBAColor color;

    // The display name in the current language, looked up on every call.
    QString name() const;

    bool operator==(const FeatureDescriptor &other) const = default;
};

inline size_t qHash(const FeatureDescriptor &feature, size_t seed = 0)
{
    return qHashMulti(seed, feature.id, feature.nameKey, feature.systemImage, feature.color.r,
                      feature.color.g, feature.color.b, feature.color.a);
}

// The features a key can be bound to, in the order the binding picker lists them.
namespace FeatureCatalog {

const QList<FeatureDescriptor> &all();
// The first entry with exactly this id.
std::optional<FeatureDescriptor> descriptor(const QString &id);

} // namespace FeatureCatalog

} // namespace tavrix
