#include "online/cancel_token.h"

void CancelToken::cancel()
{
    {
        // Under the lock, so a task between its check and its wait cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        flag_ = true;
    }
    wake_.notify_all();
}

bool CancelToken::cancelled() const
{
    return flag_.load();
}

const std::atomic<bool>& CancelToken::flag() const
{
    return flag_;
}

bool CancelToken::pause(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return flag_.load(); });
}
