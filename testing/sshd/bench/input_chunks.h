#pragma once

// The benchmark clients read their payload from standard input in chunks of a fixed size.

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include <cstddef>
#include <vector>

namespace korvel::testing::sshd {

// Reads into `chunk` until it holds `size` bytes or the input ends (it is cut to what was
// read); true when the input ended.
inline asio::awaitable<bool> fillChunk(asio::posix::stream_descriptor& input, std::vector<std::byte>& chunk,
                                       std::size_t size) {
  chunk.resize(size);
  std::size_t have = 0;
  bool end = false;
  while (have < size && !end) {
    auto [ec, n] = co_await input.async_read_some(asio::buffer(chunk.data() + have, size - have),
                                                  asio::experimental::as_tuple(asio::use_awaitable));
    have += n;
    end = static_cast<bool>(ec);
  }
  chunk.resize(have);
  co_return end;
}

}  // namespace korvel::testing::sshd
