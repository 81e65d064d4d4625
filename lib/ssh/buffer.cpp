#include "lib/ssh/buffer.h"

#include "lib/crypto/secure_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvel::ssh {

asio::awaitable<runtime::Error> InputBuffer::fill(std::shared_ptr<runtime::Conn> conn, std::size_t atLeast) {
  while (size() < atLeast) {
    if (_held) co_return std::exchange(_held, {});
    // Room for what is still missing and one more ordinary read (and the room kept for a
    // read made elsewhere); unread bytes move to the front first, and the old storage is
    // wiped when it is replaced.
    const std::size_t want = std::max(atLeast, size() + _readSize);
    const std::size_t keep = want + _roomAhead;
    if (_storage.size() - _begin < keep) {
      if (_storage.size() >= keep) {
        std::memmove(_storage.data(), _storage.data() + _begin, size());
        crypto::secureZero(MutableByteView(_storage.data() + size(), _begin));
      } else {
        Bytes bigger(keep);
        std::copy(_storage.begin() + static_cast<std::ptrdiff_t>(_begin),
                  _storage.begin() + static_cast<std::ptrdiff_t>(_end), bigger.begin());
        crypto::secureZero(_storage);
        _storage.swap(bigger);
      }
      _end -= _begin;
      _begin = 0;
    }
    auto span = std::as_writable_bytes(std::span(_storage.data() + _end, _begin + want - _end));
    const runtime::IoResult result = co_await conn->read(span);
    _end += result.bytes;
    if (result.bytes == 0 && result.error) co_return result.error;
  }
  co_return runtime::Error();
}

void InputBuffer::consume(std::size_t count) {
  _begin += std::min(count, size());
  if (_begin == _end) _begin = _end = 0;
}

void InputBuffer::wipe() {
  crypto::secureZero(_storage);
  _storage.clear();
  _storage.shrink_to_fit();
  _begin = _end = 0;
}

}  // namespace korvel::ssh
