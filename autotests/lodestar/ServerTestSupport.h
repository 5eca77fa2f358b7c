#pragma once

// Helpers of the server tests: blocking clients run on their own threads while the main
// thread runs the event loop that serves their calls.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// Runs each body on a thread of its own and the event loop until all are done (or timeoutMs).
inline void RunClients(const std::vector<std::function<void()>>& bodies, int timeoutMs = 20000)
{
    QEventLoop loop;
    std::atomic<int> left{static_cast<int>(bodies.size())};
    std::vector<std::thread> threads;
    for (const auto& body : bodies) {
        threads.emplace_back([&, body] {
            try {
                body();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "client thread: " << e.what();
            }
            if (--left == 0)
                QMetaObject::invokeMethod(
                    &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    }
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (left > 0)
        loop.exec();
    for (auto& t : threads)
        t.join();
    QCoreApplication::processEvents();
}

inline void RunClient(const std::function<void()>& body, int timeoutMs = 20000) { RunClients({body}, timeoutMs); }

// Runs the event loop until done() holds or timeoutMs passed; the result of done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A TCP port that was free a moment ago.
inline int FreeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
