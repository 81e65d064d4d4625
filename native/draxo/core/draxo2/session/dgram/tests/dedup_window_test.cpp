#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "native/draxo/core/draxo2/session/dedup_window.h"

namespace korvel::core::draxo2 {
namespace {

struct Step {
  std::uint32_t seq;
  bool seen;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(DedupWindowTest, Sequences) {
  const std::uint32_t top = 0xffffffffu;
  const Case cases[] = {
      {"duplicates, a jump that clears, too old and just young enough",
       {{0, false}, {1, false}, {2, false}, {2, true}, {2000, false}, {1000, true}, {1100, false}, {1100, true}}},
      {"reordered arrivals pass once", {{10, false}, {8, false}, {9, false}, {8, true}, {11, false}, {9, true}}},
      {"the first number may be anything", {{777777, false}, {777777, true}, {777776, false}}},
      {"959 behind is remembered, 960 behind is too old",
       {{5000, false}, {5000 - 959, false}, {5000 - 959, true}, {5000 - 960, true}}},
      // 5 and 1029 share a slot; moving 959 ahead must clear it.
      {"a slot reused within the window is cleared", {{5, false}, {70, false}, {1029, false}, {1029, true}}},
      // A jump of the whole window clears every word.
      {"a jump of 1024 forgets everything", {{0, false}, {10, false}, {1034, false}, {1024 + 5, false}}},
      {"across the wrap",
       {{top - 1, false}, {top, false}, {0, false}, {1, false}, {top, true}, {0, true}, {top - 2, false}}},
      {"too old across the wrap",
       {{top - 100, false}, {900, false}, {top - 100, true}, {top - 50, false}, {top - 50, true}}},
      {"far ahead across the wrap clears", {{top - 3, false}, {2000, false}, {top - 3, true}, {2000, true}}},
      // Half the number space or more behind counts as behind, not as newer.
      {"half the space away is old", {{10, false}, {10 + 0x80000000u, true}, {10 + 0x7fffffffu, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dedupWin w;
    for (const Step& s : c.steps) EXPECT_EQ(w.seen(s.seq), s.seen) << "sequence " << s.seq;
  }
}

// An association that has sent more than 2^32 datagrams keeps telling new ones from
// duplicates: every number of a long run passes once, a repeat of each is caught.
TEST(DedupWindowTest, ALongRunThroughTheWrap) {
  dedupWin w;
  std::uint32_t n = 0xffffffffu - 5000;
  int fresh = 0, caught = 0;
  for (int i = 0; i < 10000; ++i, ++n) {
    fresh += w.seen(n) ? 0 : 1;
    caught += w.seen(n) ? 1 : 0;
    if (i >= 10) caught += w.seen(n - 10) ? 1 : 0;
  }
  EXPECT_EQ(fresh, 10000);
  EXPECT_EQ(caught, 10000 + 9990);
}

}  // namespace
}  // namespace korvel::core::draxo2
