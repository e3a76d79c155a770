#pragma once

#include <QList>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <vector>

namespace tavrix {

// Runs `work` on the items several at once and hands each result to `take` in item order, as
// soon as it and every result before it are ready. Once `stopped` holds, no item starts and no
// result is taken. Returns when every item started has finished.
template <typename Item, typename Result>
void inOrder(const QList<Item> &items, const std::function<Result(const Item &)> &work, const std::function<void(qsizetype, Result)> &take,
             const std::function<bool()> &stopped)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    std::vector<QFuture<Result>> results(size_t(items.size()));
    qsizetype next = 0;
    const auto startNext = [&] {
        if (next < items.size() && !stopped()) {
            results[size_t(next)] = QtConcurrent::run(&pool, work, items[next]);
            ++next;
        }
    };
    for (int started = 0; started < pool.maxThreadCount(); ++started)
        startNext();
    for (qsizetype index = 0; index < items.size() && !stopped(); ++index) {
        Result result = results[size_t(index)].result();
        startNext();
        if (stopped())
            break;
        take(index, std::move(result));
    }
    pool.waitForDone();
}

} // namespace tavrix
