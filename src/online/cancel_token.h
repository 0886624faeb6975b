#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A cancel flag that a background task can also sleep on: setting it ends a pause at once.
class CancelToken final
{
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel();
    bool cancelled() const;
    // For send_http_request, which aborts its reply when the flag is set.
    const std::atomic<bool>& flag() const;
    // Sleeps for `duration` or until cancelled; true when the whole pause passed.
    bool pause(std::chrono::milliseconds duration) const;

private:
    std::atomic<bool> flag_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
};
