// The runner's one way of reporting a failure: each routine formats its
// message like printf, writes it as one line on standard error, and then
// returns, exits with status 1, or aborts.
#pragma once

#include <cstddef>

// The longest line that a report may be, its newline included. A longer
// message is cut so that the error text and the newline still fit; the
// buffer that the report is built in holds one byte more, for the
// terminating NUL.
inline constexpr std::size_t ERR_LINE_MAX = 4095;

// The most text before that newline: the message and, where one is added,
// the colon and the error text.
inline constexpr std::size_t ERR_TEXT_MAX = ERR_LINE_MAX - 1;

// Message, ":" and the text for errno, newline; returns.
[[gnu::format(printf, 1, 2)]] void err_ret(const char *fmt, ...);

// Message, ":" and the text for errno, newline; exits with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void err_sys(const char *fmt, ...);

// Message, ":" and the text for errno, newline; aborts (SIGABRT).
[[noreturn, gnu::format(printf, 1, 2)]] void err_dump(const char *fmt, ...);

// Message and newline only; returns.
[[gnu::format(printf, 1, 2)]] void err_msg(const char *fmt, ...);

// Message and newline only; exits with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void err_quit(const char *fmt, ...);
