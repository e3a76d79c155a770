#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tavrix::test {

// Runs a blocking `call` on another thread while this one turns its event loop, so that fakes
// answering on this thread (D-Bus objects, say) can answer it.
template <typename Call>
auto offTheMainThread(Call call) -> decltype(call())
{
    auto answer = std::async(std::launch::async, std::move(call));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    return answer.get();
}

} // namespace tavrix::test
