#include "app/widgets/tv_qr/qr_matrix.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/services/account/device_secret.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/insecure_seeded_random.h"

namespace korvel::app {
namespace {

// The 7 x 7 finder square with its top-left corner at (ox, oy).
bool hasFinderAt(const QrMatrix& m, int ox, int oy) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
      const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      if (m.dark(ox + x, oy + y) != (ring || core)) return false;
    }
  }
  return true;
}

TEST(QrMatrixTest, TheLibraryEncodesALinkAsASymbolWithItsThreeFinders) {
  const auto m = encodeQrMatrixWithLibrary("https://korvel.test/link?c=8f3c2a&u=K7Q-4MZ");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ((m->size - 17) % 4, 0) << "21, 25, 29, ... modules";
  EXPECT_EQ(m->modules.size(), static_cast<std::size_t>(m->size * m->size));
  EXPECT_TRUE(hasFinderAt(*m, 0, 0));
  EXPECT_TRUE(hasFinderAt(*m, m->size - 7, 0));
  EXPECT_TRUE(hasFinderAt(*m, 0, m->size - 7));
  EXPECT_FALSE(hasFinderAt(*m, m->size - 7, m->size - 7));
}

TEST(QrMatrixTest, NothingToEncodeGivesNoSymbol) {
  EXPECT_FALSE(encodeQrMatrixWithLibrary("").has_value());
  EXPECT_FALSE(encodeQrMatrixWithLibrary(std::string_view("a\0b", 3)).has_value());
  EXPECT_FALSE(encodeQrMatrixWithLibrary(std::string(8000, 'x')).has_value()) << "beyond the largest version";
}

TEST(QrMatrixTest, AnInstalledEncoderStandsInWhileItLives) {
  {
    ScopedQrEncoder encoder([](std::string_view text) {
      return std::optional<QrMatrix>(QrMatrix{.size = 1, .modules = {text == "x"}});
    });
    ASSERT_TRUE(encodeQrMatrix("x").has_value());
    EXPECT_TRUE(encodeQrMatrix("x")->dark(0, 0));
  }
  EXPECT_EQ(encodeQrMatrix("x"), encodeQrMatrixWithLibrary("x"));
}

TEST(DeviceSecretTest, ThirtyTwoRandomBytesInUnpaddedBase64Url) {
  crypto::InsecureSeededRandom random(7);
  const std::string secret = newDeviceSecret(random);
  EXPECT_EQ(secret.size(), 43u);
  EXPECT_EQ(secret.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  crypto::InsecureSeededRandom same(7);
  const auto decoded = crypto::base64Decode(secret, crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, same.bytes(32));
}

TEST(DeviceSecretTest, EverySecretFromTheSystemSourceIsNew) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) seen.insert(newDeviceSecret());
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace korvel::app
