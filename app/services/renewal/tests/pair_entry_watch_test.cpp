// The pair-entry watch's keeping of what its callers hand it: options put under an exit,
// exits marked as taking no paired entry, both reached by the exit's id as text too.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/renewal/pair_entry_watch.h"

namespace korvel::app {
namespace {

class PairEntryWatchTest : public ::testing::Test {
 protected:
  PairEntryWatchTest() { watch.reset(); }
  ~PairEntryWatchTest() override { watch.reset(); }

  static EntryOptions enabledOptions() {
    EntryOptions options;
    options.enabled = true;
    return options;
  }

  PairEntryWatch& watch = PairEntryWatch::instance();
};

TEST_F(PairEntryWatchTest, PairedEntryIsOffered) { EXPECT_TRUE(PairEntryWatch::enabled); }

TEST_F(PairEntryWatchTest, OptionsPutUnderAnExitAreHeldForItsIdAsNumberOrText) {
  int told = 0;
  toolkit::async::ListenerHandle listening = watch.addScopedListener([&] { ++told; });
  watch.put(std::string_view("501"), enabledOptions());
  EXPECT_EQ(told, 1);
  for (const char* id : {"501", " 501 "}) {
    ASSERT_TRUE(watch.optionsFor(std::string_view(id)).has_value()) << id;
    EXPECT_TRUE(watch.optionsFor(std::string_view(id))->enabled) << id;
  }
  EXPECT_TRUE(watch.optionsFor(501).has_value());
  EXPECT_FALSE(watch.optionsFor(std::string_view("502")).has_value());

  // A marked exit stays marked until another account signs in, whatever is put for it.
  watch.markIneligible(std::string_view("502"));
  watch.put(502, enabledOptions());
  EXPECT_TRUE(watch.isKnownIneligible(std::string_view("502")));
  EXPECT_EQ(told, 2);
  EXPECT_EQ(watch.revision(), 2);

  // Options put by themselves go under their own exit.
  EntryOptions own = enabledOptions();
  own.exitServiceId = 503;
  watch.put(own);
  EXPECT_TRUE(watch.optionsFor(503).has_value());
}

TEST_F(PairEntryWatchTest, AMarkedExitIsKnownIneligibleWithoutTellingListeners) {
  watch.put(501, enabledOptions());
  int told = 0;
  toolkit::async::ListenerHandle listening = watch.addScopedListener([&] { ++told; });
  EXPECT_FALSE(watch.isKnownIneligible(std::string_view("501")));
  watch.markIneligible(std::string_view("501"));
  EXPECT_TRUE(watch.isKnownIneligible(std::string_view("501")));
  EXPECT_TRUE(watch.isKnownIneligible(501));
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(watch.optionsFor(501).has_value()) << "what was held stays";
  EXPECT_FALSE(watch.isKnownIneligible(std::string_view("601")));
}

TEST_F(PairEntryWatchTest, AnIdThatIsNoNumberNamesNoExit) {
  int told = 0;
  toolkit::async::ListenerHandle listening = watch.addScopedListener([&] { ++told; });
  for (const char* id : {"", "  ", "free:abc", "svc-501", "0", "-501", "+501", "5x", "0x1f5", "99999999999999999999"}) {
    SCOPED_TRACE(id);
    watch.markIneligible(std::string_view(id));
    EXPECT_FALSE(watch.isKnownIneligible(std::string_view(id)));
    watch.put(std::string_view(id), enabledOptions());
    EXPECT_FALSE(watch.optionsFor(std::string_view(id)).has_value());
  }
  EXPECT_EQ(told, 0) << "nothing was kept";
  EXPECT_FALSE(watch.isKnownIneligible(0));
}

}  // namespace
}  // namespace korvel::app
