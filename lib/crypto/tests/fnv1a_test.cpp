#include "lib/crypto/fnv1a.h"

#include <gtest/gtest.h>

namespace korvel::crypto {
namespace {

// The published FNV-1a test vectors; the value is a compile-time constant too.
TEST(Fnv1a32, MatchesThePublishedVectors) {
  static_assert(fnv1a32("") == 0x811C9DC5u);
  EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(fnv1a32("foobar"), 0xBF9CF968u);
  // Bytes above 0x7F count as themselves, not as negative characters.
  EXPECT_EQ(fnv1a32("\xff"), (0x811C9DC5u ^ 0xFFu) * 16777619u);
  EXPECT_NE(fnv1a32("foobar", 16777619u, 16777629u), fnv1a32("foobar"));
}

}  // namespace
}  // namespace korvel::crypto
