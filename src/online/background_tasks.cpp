#include "online/background_tasks.h"

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// Outlives the owner while a task that overran the bounded wait still holds it.
struct BackgroundTasks::Task::Shared
{
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    int started = 0;
    bool closed = false;
    CancelToken cancel;
    // Lives on the owner's thread; results are queued to it. Taken out under the mutex when the
    // owner closes and deleted after, so a task never posts to a deleted object.
    std::unique_ptr<QObject> anchor = std::make_unique<QObject>();
};

BackgroundTasks::Task::Task(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{
}

const CancelToken& BackgroundTasks::Task::cancel() const
{
    return shared_->cancel;
}

void BackgroundTasks::Task::post(std::function<void()> deliver) const
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed)
        return;
    QMetaObject::invokeMethod(shared_->anchor.get(), std::move(deliver), Qt::QueuedConnection);
}

BackgroundTasks::BackgroundTasks()
    : shared_(std::make_shared<Task::Shared>())
{
}

BackgroundTasks::~BackgroundTasks()
{
    close();
}

bool BackgroundTasks::start(std::function<void(const Task&)> job)
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed)
            return false;
        ++shared_->running;
        ++shared_->started;
    }
    try {
        std::thread([shared = shared_, job = std::move(job)] {
            try {
                job(Task(shared));
            } catch (...) {
                // A task's failure stays in the task; its result is simply not delivered.
            }
            {
                std::lock_guard lock(shared->mutex);
                --shared->running;
            }
            shared->idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(shared_->mutex);
        --shared_->running;
        --shared_->started;
        return false;
    }
    return true;
}

bool BackgroundTasks::close(std::chrono::milliseconds limit)
{
    std::unique_ptr<QObject> anchor;
    {
        std::lock_guard lock(shared_->mutex);
        // An owner closed before has waited its time already.
        if (shared_->closed)
            return shared_->running == 0;
        shared_->closed = true;
        anchor = std::move(shared_->anchor);
    }
    // Deleting the anchor drops the results already queued to it.
    anchor.reset();
    shared_->cancel.cancel();
    return wait_idle(limit);
}

bool BackgroundTasks::wait_idle(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(shared_->mutex);
    return shared_->idle.wait_for(lock, limit, [this] { return shared_->running == 0; });
}

int BackgroundTasks::running() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->running;
}

int BackgroundTasks::started() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->started;
}
