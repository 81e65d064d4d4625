#include "lib/netstack/buffer/block_pool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <new>
#include <vector>

namespace korvel::netstack {

namespace {

constexpr std::size_t kSizes =
    static_cast<std::size_t>(std::countr_zero(PooledBlock::kLargestKept / PooledBlock::kSmallestKept)) + 1;

// The kept blocks of one size.
struct Shelf {
  std::mutex mutex;
  std::vector<std::byte*> blocks;
};

// Created on first use and never freed: blocks may be given back by threads that outlive
// every other static object. Each shelf has room for all it may keep from the start, so
// that giving a block back never allocates.
std::array<Shelf, kSizes>& shelves() {
  static auto* made = [] {
    auto* all = new std::array<Shelf, kSizes>();
    for (std::size_t i = 0; i < kSizes; ++i) {
      (*all)[i].blocks.reserve(PooledBlock::kKeptPerSize / (PooledBlock::kSmallestKept << i));
    }
    return all;
  }();
  return *made;
}

std::size_t shelfOf(std::size_t capacity) {
  return static_cast<std::size_t>(std::countr_zero(capacity / PooledBlock::kSmallestKept));
}

bool kept(std::size_t capacity) {
  return capacity >= PooledBlock::kSmallestKept && capacity <= PooledBlock::kLargestKept &&
         std::has_single_bit(capacity);
}

}  // namespace

PooledBlock PooledBlock::allocate(std::size_t size) {
  if (size == 0) return {};
  if (size > kLargestKept) return PooledBlock(static_cast<std::byte*>(::operator new(size)), size);
  const std::size_t capacity = std::max(kSmallestKept, std::bit_ceil(size));
  Shelf& shelf = shelves()[shelfOf(capacity)];
  {
    std::lock_guard lock(shelf.mutex);
    if (!shelf.blocks.empty()) {
      std::byte* block = shelf.blocks.back();
      shelf.blocks.pop_back();
      return PooledBlock(block, capacity);
    }
  }
  return PooledBlock(static_cast<std::byte*>(::operator new(capacity)), capacity);
}

void PooledBlock::release() noexcept {
  if (!_data) return;
  std::byte* data = std::exchange(_data, nullptr);
  const std::size_t capacity = std::exchange(_capacity, 0);
  if (kept(capacity)) {
    Shelf& shelf = shelves()[shelfOf(capacity)];
    std::lock_guard lock(shelf.mutex);
    if ((shelf.blocks.size() + 1) * capacity <= kKeptPerSize) {
      shelf.blocks.push_back(data);
      return;
    }
  }
  ::operator delete(data);
}

}  // namespace korvel::netstack
