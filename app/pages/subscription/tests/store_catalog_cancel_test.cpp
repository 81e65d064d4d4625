// The page's cancel token of the store catalogue load: one pass over the callbacks registered
// when cancel() starts, however they change the list during that pass.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/store/catalog/store_catalog_cancel.h"

namespace korvel::app {
namespace {

TEST(StoreCatalogCancelTest, CallsEachRegisteredCallbackOnceInOrderFromACopy) {
  auto token = std::make_shared<StoreCatalogCancel>();
  std::vector<std::string> calls;
  token->callbacks.push_back([&] { calls.push_back("first"); });
  // Removes itself and adds a late one: neither changes this pass.
  token->callbacks.push_back([&] {
    calls.push_back("second");
    token->callbacks.erase(token->callbacks.begin() + 1);
    token->callbacks.push_back([&] { calls.push_back("late"); });
  });
  token->callbacks.push_back([&] { calls.push_back("third"); });

  token->cancel();

  EXPECT_TRUE(token->cancelled);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
  calls.clear();
  token->cancel();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "late"}));
}

TEST(StoreCatalogCancelTest, CancelWithoutCallbacksOnlyMarksTheToken) {
  StoreCatalogCancel token;
  token.callbacks.push_back(nullptr);
  token.cancel();
  EXPECT_TRUE(token.cancelled);
}

}  // namespace
}  // namespace korvel::app
