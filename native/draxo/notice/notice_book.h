#pragma once

// The lock of the block notices, the current notice and the notice counter. Each notice
// keeps the book it was made in, so every step on a notice takes the right lock. Internal to
// this folder.

#include <cstdint>
#include <memory>
#include <mutex>

#include "native/draxo/notice/block_notice.h"

namespace korvel::core::notice {

struct NoticeBook {
  std::mutex mu;
  std::shared_ptr<OwnedBlockNotice> current;  // the published notice, or none
  std::uint64_t sequence = 0;                 // the notice counter
};

}  // namespace korvel::core::notice
