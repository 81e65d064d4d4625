#include "app/services/store/quotes/shared_apple_app_proof.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::app {
namespace {

using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

EncodableValue nativeProof(EncodableValue environment, EncodableValue token) {
  return EncodableMap{{"environment", std::move(environment)}, {"signed_app_transaction", std::move(token)}};
}

TEST(SharedAppleAppProofTest, OnlyAMapWithAKnownEnvironmentAndAThreePartTokenIsAProof) {
  const std::string token = "eyJhbGciOiJFUzI1NiJ9.eyJidW5kbGVJZCI6ImFwcCJ9.c2lnbmF0dXJl";
  const std::string longest = std::string(24573, 'a') + ".b.";
  struct Case {
    const char* name;
    EncodableValue value;
    bool proof;
  };
  const Case cases[] = {
      {"sandbox", nativeProof("Sandbox", token), true},
      {"production, longest token", nativeProof("Production", longest), true},
      {"token one character longer", nativeProof("Production", longest + "c"), false},
      {"other environment", nativeProof("production", token), false},
      {"two parts", nativeProof("Sandbox", "a.b"), false},
      {"four parts", nativeProof("Sandbox", "a.b.c.d"), false},
      {"empty token", nativeProof("Sandbox", ""), false},
      {"token not a text", nativeProof("Sandbox", 7), false},
      {"no map", EncodableValue(token), false},
      {"none", EncodableValue(), false},
  };
  for (const Case& c : cases) {
    const std::optional<SharedAppleAppProof> proof = SharedAppleAppProof::fromNative(c.value);
    EXPECT_EQ(proof.has_value(), c.proof) << c.name;
  }
  EXPECT_EQ(SharedAppleAppProof::fromNative(nativeProof("Sandbox", token)),
            (SharedAppleAppProof{.environment = "Sandbox", .signedAppTransaction = token}));
}

TEST(SharedAppleAppProofTest, AProofPermitsOnlyAvailableAppleQuotesOfItsEnvironment) {
  const SharedAppleAppProof proof{.environment = "Production", .signedAppTransaction = "a.b.c"};
  const SharedStoreQuote apple{.provider = "apple", .available = true, .expectedEnvironment = "Production"};
  EXPECT_TRUE(proof.permits(apple));
  SharedStoreQuote other = apple;
  other.expectedEnvironment = "Sandbox";
  EXPECT_FALSE(proof.permits(other));
  other = apple;
  other.provider = "google_play";
  EXPECT_FALSE(proof.permits(other));
  other = apple;
  other.available = false;
  EXPECT_FALSE(proof.permits(other));
  EXPECT_FALSE(proof.permits(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
