#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The atoms of `names`, all asked for before any answer is awaited; XCB_ATOM_NONE where the
// server gave none.
template <std::size_t N>
std::array<xcb_atom_t, N> intern_atoms(xcb_connection_t* connection, const std::array<const char*, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
}
