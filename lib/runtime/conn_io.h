#pragma once

// Whole reads and writes over a connection whose reads and writes may move fewer bytes
// than asked.
//
//   if (Error e = co_await readFull(*conn, header)) co_return e;

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <span>

namespace korvel::runtime {

// Reads until `into` is full. The read's error comes back unchanged; a read that gives
// neither a byte nor an error ends it with the unexpected-end kind.
asio::awaitable<Error> readFull(Conn& conn, std::span<std::byte> into);

// Writes until all of `data` is written. The write's error comes back unchanged; a write
// that takes no byte (or claims more than it was given) fails with the short-write kind.
asio::awaitable<Error> writeFull(Conn& conn, std::span<const std::byte> data);

}  // namespace korvel::runtime
