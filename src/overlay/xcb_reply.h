#pragma once

#include <cstdlib>
#include <memory>

// An xcb reply, which the caller frees with free().
struct FreeReply
{
    void operator()(void* reply) const
    {
        std::free(reply);
    }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;
