// WaitFor.h: runs the main thread's event loop until a coroutine has finished.
//
// waitFor() keeps the result in a std::optional (QCoro::waitFor needs a
// default-constructible result) and spins a QEventLoop, so the task's worker
// threads can hand their results back to the main thread meanwhile.
#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <optional>
#include <utility>

namespace velmora::test {

template <typename T>
T waitFor(QCoro::Task<T> task) {
    std::optional<T> result;
    QEventLoop loop;
    auto finish = [&]() -> QCoro::Task<> {
        result.emplace(co_await std::move(task));
        loop.quit();
    };
    auto running = finish();
    if (!result) loop.exec();
    return std::move(*result);
}

inline void waitFor(QCoro::Task<> task) {
    bool done = false;
    QEventLoop loop;
    auto finish = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = finish();
    if (!done) loop.exec();
}

} // namespace velmora::test
