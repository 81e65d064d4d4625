/*
 * Exercises a ChangeNotifier pass, which runs the listeners inside notifyListeners() itself, in
 * the order they were added. Most of the cases change the notifier from within a running listener:
 * one removes another listener, removes itself, adds a new one, or disposes or destroys the
 * notifier. The others cover removal between passes and handles that take their listener away when
 * they go.
 */
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::toolkit::async {
namespace {

TEST(ChangeNotifier, CallsListenersInOrderAndStopsCallingRemovedOnes) {
  ChangeNotifier notifier;
  std::vector<std::string> calls;
  auto a = notifier.addListener([&] { calls.push_back("a"); });
  notifier.addListener([&] { calls.push_back("b"); });
  notifier.notifyListeners();
  notifier.removeListener(a);
  notifier.removeListener(a);  // twice is harmless
  notifier.notifyListeners();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST(ChangeNotifier, ListenerRemovedDuringAPassIsNotCalledLaterInIt) {
  ChangeNotifier notifier;
  std::vector<std::string> calls;
  ChangeNotifier::ListenerId second = 0;
  // The lambda holds second by reference, so it sees the id assigned after this call and not the
  // initial 0.
  notifier.addListener([&] {
    calls.push_back("first");
    notifier.removeListener(second);
  });
  second = notifier.addListener([&] { calls.push_back("second"); });
  notifier.notifyListeners();
  notifier.notifyListeners();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST(ChangeNotifier, ListenerRemovingItselfDuringItsCallIsSafe) {
  ChangeNotifier notifier;
  auto token = std::make_shared<int>(7);
  int seen = 0;
  ChangeNotifier::ListenerId self = 0;
  // The captured shared_ptr would be destroyed mid-call if removal freed the callable.
  self = notifier.addListener([&, token] {
    notifier.removeListener(self);
    seen = *token;
  });
  // Leaves the listener's captured copy as the sole owner, so reading *token after the removal
  // depends on the callable still being alive.
  token.reset();
  notifier.notifyListeners();
  EXPECT_EQ(seen, 7);
  EXPECT_FALSE(notifier.hasListeners());
}

TEST(ChangeNotifier, ListenerAddedDuringAPassWaitsForTheNextPass) {
  ChangeNotifier notifier;
  int late = 0;
  bool added = false;
  notifier.addListener([&] {
    // Without this flag the second pass would add another listener as well.
    if (!added) {
      added = true;
      notifier.addListener([&] { ++late; });
    }
  });
  notifier.notifyListeners();
  EXPECT_EQ(late, 0);
  notifier.notifyListeners();
  EXPECT_EQ(late, 1);
}

TEST(ChangeNotifier, ListenerMayDisposeOrDestroyTheNotifier) {
  {
    ChangeNotifier notifier;
    int after = 0;
    notifier.addListener([&] { notifier.dispose(); });
    notifier.addListener([&] { ++after; });
    notifier.notifyListeners();
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(notifier.isDisposed());
    notifier.notifyListeners();  // a no-op once disposed
    EXPECT_THROW(notifier.addListener([] {}), StateError);
  }
  {
    auto notifier = std::make_unique<ChangeNotifier>();
    int after = 0;
    // Destroys the notifier while its own notifyListeners() is still on the stack. The pass must
    // learn of this without reading the freed object, and must skip the second listener.
    notifier->addListener([&] { notifier.reset(); });
    notifier->addListener([&] { ++after; });
    notifier->notifyListeners();
    EXPECT_EQ(notifier, nullptr);
    EXPECT_EQ(after, 0);
  }
}

TEST(ChangeNotifier, ScopedListenerLeavesWithItsHandleAndMayOutliveTheNotifier) {
  int calls = 0;
  // Declared outside the block so that the handle is still alive when the notifier is destroyed.
  ListenerHandle outlives;
  {
    ChangeNotifier notifier;
    {
      ListenerHandle handle = notifier.addScopedListener([&] { ++calls; });
      notifier.notifyListeners();
    }
    notifier.notifyListeners();
    EXPECT_EQ(calls, 1);
    outlives = notifier.addScopedListener([&] { ++calls; });
  }
  outlives.reset();  // the notifier is gone: nothing to remove, nothing to crash
  EXPECT_FALSE(outlives);
}

}  // namespace
}  // namespace korvel::toolkit::async
