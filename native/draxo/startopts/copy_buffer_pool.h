#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace korvel::core::startopts {

inline constexpr std::size_t kCopyBufferSize = 16384;

class CopyBufferPool;

// One relay buffer of kCopyBufferSize bytes, lent by the pool and given back when the
// lease ends. Move-only.
class CopyBuffer {
 public:
  CopyBuffer() = default;
  CopyBuffer(CopyBuffer&&) noexcept = default;
  CopyBuffer& operator=(CopyBuffer&& other) noexcept;
  ~CopyBuffer();

  std::span<std::byte> bytes() { return {_bytes.get(), _bytes ? kCopyBufferSize : 0}; }
  explicit operator bool() const { return static_cast<bool>(_bytes); }

 private:
  friend class CopyBufferPool;
  CopyBuffer(std::weak_ptr<CopyBufferPool> pool, std::unique_ptr<std::byte[]> bytes)
      : _pool(std::move(pool)), _bytes(std::move(bytes)) {}
  void giveBack();

  std::weak_ptr<CopyBufferPool> _pool;
  std::unique_ptr<std::byte[]> _bytes;
};

// Reusable copy buffers for the TCP relays: a lease takes an idle buffer or makes a new one;
// a returned buffer is kept for the next lease while fewer than `maxIdle` wait, else freed,
// so a burst of flows does not pin its memory for good. Made as a shared object (leases
// keep a weak reference to it); safe from any thread.
class CopyBufferPool : public std::enable_shared_from_this<CopyBufferPool> {
 public:
  static constexpr std::size_t kDefaultMaxIdle = 256;

  explicit CopyBufferPool(std::size_t maxIdle = kDefaultMaxIdle) : _maxIdle(maxIdle) {}

  CopyBuffer acquire();
  std::size_t idle() const;

 private:
  friend class CopyBuffer;
  void release(std::unique_ptr<std::byte[]> bytes);

  const std::size_t _maxIdle;
  mutable std::mutex _lock;
  std::vector<std::unique_ptr<std::byte[]>> _idle;
};

}  // namespace korvel::core::startopts
