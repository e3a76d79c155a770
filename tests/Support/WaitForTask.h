#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace tavrix::test {

namespace detail {

// QCoro::waitFor never returns when the task throws: the failure is kept here and rethrown.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &failure)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}

inline QCoro::Task<void> settle(QCoro::Task<void> task, std::exception_ptr &failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace detail

// Runs the task to its end in a nested event loop; its result, or its exception rethrown.
template <typename T>
T waitFor(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::settle(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        QCoro::waitFor(detail::settle(std::move(task), result, failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

// Runs the task to its end; the `Error` it threw, or nothing when it succeeded. Other
// exceptions pass through.
template <typename Error, typename T>
std::optional<Error> failureOf(QCoro::Task<T> task)
{
    try {
        test::waitFor(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace tavrix::test
