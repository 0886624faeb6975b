#pragma once

#include "online/cancel_token.h"

#include <chrono>
#include <functional>
#include <memory>

inline constexpr std::chrono::milliseconds BACKGROUND_CLOSE_WAIT{2000};

// Owns the program's short-lived background tasks (announcement fetches, usage events): each
// runs on a thread of its own and is never waited for while the program runs. At the end the
// owner cancels them all, which aborts their requests, and waits a bounded time, so no task is
// still inside the network layer when the application object goes away.
class BackgroundTasks final
{
public:
    // What a running task may use: its cancel token, and a way to hand a result back.
    class Task
    {
    public:
        const CancelToken& cancel() const;
        // Runs `deliver` later on the owner's thread; dropped when the owner has closed by then.
        void post(std::function<void()> deliver) const;

    private:
        friend class BackgroundTasks;
        struct Shared;
        explicit Task(std::shared_ptr<Shared> shared);
        std::shared_ptr<Shared> shared_;
    };

    // Results are handed back to the thread that creates the owner.
    BackgroundTasks();
    ~BackgroundTasks(); // close()
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Starts `job` on a new thread. False, and nothing runs, once closed or when no thread
    // could be made.
    bool start(std::function<void(const Task&)> job);

    // Cancels every task, refuses new ones, drops results not yet handed back, and waits up to
    // `limit` for the running tasks to end. True when none is left. Later calls do not wait.
    bool close(std::chrono::milliseconds limit = BACKGROUND_CLOSE_WAIT);

    // Waits up to `limit` for the running tasks to end on their own; true when none is left.
    bool wait_idle(std::chrono::milliseconds limit) const;
    int running() const;
    int started() const; // tasks started since construction

private:
    std::shared_ptr<Task::Shared> shared_;
};
