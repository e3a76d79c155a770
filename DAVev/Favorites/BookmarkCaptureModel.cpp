#include "DAVev/Favorites/BookmarkCaptureModel.h"

namespace tavrix {

void BookmarkCaptureModel::assign(QString &field, const QString &value)
{
    field = value;
    emit changed();
}

void BookmarkCaptureModel::setCreatingGroup(bool creating)
{
    m_creatingGroup = creating;
    emit changed();
}

void BookmarkCaptureModel::prepare(const std::optional<Prefill> &prefill)
{
    setUrl(prefill ? prefill->url : QString());
    setTitle(prefill ? prefill->title : QString());
    setGroup({});
    setCreatingGroup(false);
    setNewGroupName({});
}

} // namespace tavrix
