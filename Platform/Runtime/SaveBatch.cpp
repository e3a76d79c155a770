#include "Platform/Runtime/SaveBatch.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace tavrix::platform {

namespace {

struct Pending {
    QPointer<QObject> owner;
    std::function<void()> save;
};

struct State {
    int depth = 0;
    std::vector<Pending> pending;
};

State &state()
{
    static State shared;
    return shared;
}

} // namespace

SaveBatch::SaveBatch()
{
    ++state().depth;
}

SaveBatch::~SaveBatch()
{
    if (--state().depth > 0)
        return;
    const std::vector<Pending> due = std::move(state().pending);
    state().pending.clear();
    for (const Pending &item : due) {
        if (item.owner)
            item.save();
    }
}

void SaveBatch::request(QObject *owner, std::function<void()> save)
{
    if (state().depth == 0) {
        save();
        return;
    }
    auto &pending = state().pending;
    const auto found = std::find_if(pending.begin(), pending.end(), [&](const Pending &p) { return p.owner == owner; });
    if (found != pending.end())
        found->save = std::move(save);
    else
        pending.push_back({owner, std::move(save)});
}

} // namespace tavrix::platform
