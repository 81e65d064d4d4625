#include "native/draxo/startopts/copy_buffer_pool.h"

namespace korvel::core::startopts {

CopyBuffer& CopyBuffer::operator=(CopyBuffer&& other) noexcept {
  if (this != &other) {
    giveBack();
    _pool = std::move(other._pool);
    _bytes = std::move(other._bytes);
  }
  return *this;
}

CopyBuffer::~CopyBuffer() { giveBack(); }

void CopyBuffer::giveBack() {
  if (!_bytes) return;
  if (auto pool = _pool.lock()) pool->release(std::move(_bytes));
  _bytes.reset();
}

CopyBuffer CopyBufferPool::acquire() {
  std::unique_ptr<std::byte[]> bytes;
  {
    std::lock_guard lock(_lock);
    if (!_idle.empty()) {
      bytes = std::move(_idle.back());
      _idle.pop_back();
    }
  }
  if (!bytes) bytes = std::make_unique<std::byte[]>(kCopyBufferSize);
  return CopyBuffer(weak_from_this(), std::move(bytes));
}

std::size_t CopyBufferPool::idle() const {
  std::lock_guard lock(_lock);
  return _idle.size();
}

void CopyBufferPool::release(std::unique_ptr<std::byte[]> bytes) {
  std::lock_guard lock(_lock);
  if (_idle.size() < _maxIdle) _idle.push_back(std::move(bytes));
}

}  // namespace korvel::core::startopts
