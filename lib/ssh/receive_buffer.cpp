#include "lib/ssh/receive_buffer.h"

#include <algorithm>
#include <cstring>

namespace korvel::ssh {

namespace {
// The first storage a channel gets: small, since most channels carry little.
constexpr std::size_t kFirstCapacity = 16 * 1024;
}  // namespace

void ReceiveBuffer::reserve(std::size_t total) {
  if (total <= _capacity) return;
  const std::size_t capacity = std::min(_limit, std::max({total, _capacity * 2, kFirstCapacity}));
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  // The unread bytes move to the front, in order.
  const std::size_t first = std::min(_size, _capacity - _head);
  if (first > 0) std::memcpy(bigger.get(), _storage.get() + _head, first);
  if (_size > first) std::memcpy(bigger.get() + first, _storage.get(), _size - first);
  _storage = std::move(bigger);
  _capacity = capacity;
  _head = 0;
}

bool ReceiveBuffer::append(ByteView data) {
  if (data.empty()) return true;
  if (data.size() > _limit - _size) return false;
  reserve(_size + data.size());
  const std::size_t tail = (_head + _size) % _capacity;
  const std::size_t first = std::min(data.size(), _capacity - tail);
  std::memcpy(_storage.get() + tail, data.data(), first);
  if (data.size() > first) std::memcpy(_storage.get(), data.data() + first, data.size() - first);
  _size += data.size();
  return true;
}

std::size_t ReceiveBuffer::read(std::span<std::byte> out) {
  const std::size_t n = std::min(out.size(), _size);
  if (n == 0) return 0;
  const std::size_t first = std::min(n, _capacity - _head);
  std::memcpy(out.data(), _storage.get() + _head, first);
  if (n > first) std::memcpy(out.data() + first, _storage.get(), n - first);
  _size -= n;
  _head = _size == 0 ? 0 : (_head + n) % _capacity;
  return n;
}

void ReceiveBuffer::clear() {
  _storage.reset();
  _capacity = 0;
  _head = 0;
  _size = 0;
}

}  // namespace korvel::ssh
