/*
 * Drives queryStoreCatalog with a callback that stands in for the store, and checks how ids are
 * batched, how a batch is retried and how answers are merged. The query runs on a virtual
 * executor, so a test starts it, runs the executor until idle and only then reads the merged
 * future. The first test holds its answers back in completers to control the order they arrive in;
 * the other two answer at once. State that the callback and the test body both need is kept behind
 * a shared pointer.
 */
#include "app/services/store/catalog/store_catalog_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/store/ids/store_product_id_sets.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

class StoreCatalogQueryTest : public ::testing::Test {
 protected:
  // The executor takes the clock and the scope takes the executor, so the declaration order builds
  // them in that order and destroys them in reverse.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
};

StoreProductDetails found(const std::string& id) { return StoreProductDetails{.id = id, .price = "$1"}; }

TEST_F(StoreCatalogQueryTest, AllIdsAreAskedInBatchesOfTwentyFourAtATime) {
  struct Asked {
    std::vector<std::string> ids;
    async::Completer<StoreProductQuery> answer;
  };
  auto asked = std::make_shared<std::vector<Asked>>();
  async::Future<StoreProductQuery> merged =
      queryStoreCatalog(storeCatalogQueryIds(), [asked](std::vector<std::string> ids) {
        asked->push_back(Asked{std::move(ids), async::Completer<StoreProductQuery>()});
        return asked->back().answer.future();
      }).future();
  const auto answer = [asked](std::size_t i) {
    (*asked)[i].answer.complete(StoreProductQuery{.productDetails = {found((*asked)[i].ids.front())}});
  };
  std::vector<std::size_t> waves;
  // Counts the batches of finished waves and moves only when a wave ends, so the open batches are
  // those from this index onward.
  std::size_t answered = 0;
  while (true) {
    executor.runUntilIdle();
    const std::size_t open = asked->size() - answered;
    if (open == 0) break;
    waves.push_back(open);
    // The wave is answered from its last batch to its first; the next starts only after all.
    for (std::size_t i = asked->size(); i-- > answered + 1;) {
      answer(i);
      executor.runUntilIdle();
      EXPECT_EQ(asked->size() - answered, open) << "a batch started before its wave ended";
    }
    // The first batch of the wave is the last to be answered, and the next pass then finds the
    // following wave. In a wave of one batch the loop above does not run, and this is its sole
    // answer.
    answer(answered);
    answered += open;
  }
  executor.runUntilIdle();
  ASSERT_TRUE(merged.isReady());
  // Sixteen batches of 20 ids and one of 14 make 334 ids; at four batches a time that leaves a
  // single batch for the fifth wave.
  EXPECT_EQ(waves, (std::vector<std::size_t>{4, 4, 4, 4, 1}));
  ASSERT_EQ(asked->size(), 17u);
  EXPECT_EQ((*asked)[0].ids.size(), 20u);
  EXPECT_EQ((*asked)[16].ids.size(), 14u);
  EXPECT_EQ((*asked)[1].ids.front(), storeCatalogQueryIds()[20]);
  // Results in batch order, whatever order they arrived in.
  const StoreProductQuery all = merged.value();
  ASSERT_EQ(all.productDetails.size(), 17u);
  // An answer carries just the first id of its batch, so detail b must be id b * 20. Detail 3 is
  // id 60, although batch 3 was answered before batches 0 to 2.
  for (std::size_t b = 0; b < 17; ++b) EXPECT_EQ(all.productDetails[b].id, storeCatalogQueryIds()[b * 20]);
  EXPECT_FALSE(all.error);
}

// What one attempt at a batch does.
struct Attempt {
  bool raises = false;
  std::optional<std::string> error;
  int details = 1;
};

TEST_F(StoreCatalogQueryTest, ABatchIsTriedTwiceAndKeepsTheBetterAnswer) {
  struct Case {
    const char* name;
    std::vector<Attempt> attempts;
    // The kept answer: its number of details, its error code, its not-found count.
    int details;
    std::optional<std::string> error;
    std::size_t notFound;
    int tries;
  };
  // A raise or an error leads to a second try. The second answer then wins if it is clean or has
  // at least as many details: 2 with E1 against 1 with E2 keeps E1, 2 against 2 takes E2, and 1
  // without an error beats 2 with one.
  const Case cases[] = {
      {"clean first answer", {{.details = 2}}, 2, std::nullopt, 0, 1},
      {"raises, then answers", {{.raises = true}, {.error = "E2", .details = 1}}, 1, "E2", 0, 2},
      {"raises twice", {{.raises = true}, {.raises = true}}, 0, "query_failed", 3, 2},
      {"error, then raises", {{.error = "E1", .details = 2}, {.raises = true}}, 2, "E1", 0, 2},
      {"error, then fewer with error", {{.error = "E1", .details = 2}, {.error = "E2", .details = 1}}, 2, "E1", 0, 2},
      {"error, then as many with error", {{.error = "E1", .details = 2}, {.error = "E2", .details = 2}}, 2, "E2", 0, 2},
      {"error, then fewer cleanly", {{.error = "E1", .details = 2}, {.details = 1}}, 1, std::nullopt, 0, 2},
  };
  const std::vector<std::string> ids = {"a", "b", "c"};
  for (const Case& c : cases) {
    auto tries = std::make_shared<int>(0);
    const std::vector<Attempt> attempts = c.attempts;
    async::Future<StoreProductQuery> merged =
        queryStoreCatalog(ids, [tries, attempts](std::vector<std::string> batch) {
          // The counter goes up before the lookup, so a try beyond the script would still show in
          // the count checked below.
          const Attempt& a = attempts.at(static_cast<std::size_t>((*tries)++));
          if (a.raises) throw std::runtime_error("store went away");
          StoreProductQuery answer;
          for (int i = 0; i < a.details; ++i) answer.productDetails.push_back(found(batch[static_cast<std::size_t>(i)]));
          if (a.error) answer.error = StoreError{.source = "store", .code = *a.error, .message = "failed"};
          return async::makeReadyFuture(std::move(answer));
        }).future();
    executor.runUntilIdle();
    ASSERT_TRUE(merged.isReady()) << c.name;
    const StoreProductQuery kept = merged.value();
    EXPECT_EQ(*tries, c.tries) << c.name;
    EXPECT_EQ(kept.productDetails.size(), static_cast<std::size_t>(c.details)) << c.name;
    EXPECT_EQ(kept.error ? std::optional<std::string>(kept.error->code) : std::nullopt, c.error) << c.name;
    EXPECT_EQ(kept.notFoundIds.size(), c.notFound) << c.name;
    // When both tries raise there is no answer to keep, so the query makes its own error and
    // reports the three ids of the batch as not found.
    if (c.error == "query_failed") {
      EXPECT_EQ(kept.error->source, "store_catalog");
      EXPECT_EQ(kept.error->message, "Catalog batch could not be loaded");
    }
  }
}

TEST_F(StoreCatalogQueryTest, TheFirstErrorInBatchOrderIsTheMergedOne) {
  std::vector<std::string> ids;
  for (int i = 0; i < 45; ++i) ids.push_back("id" + std::to_string(i));
  async::Future<StoreProductQuery> merged = queryStoreCatalog(ids, [](std::vector<std::string> batch) {
                                              // The 45 ids form batches starting at id0, id20 and
                                              // id40, and the last two answer with their first id
                                              // as error code. Their retries return the same ids,
                                              // yet the merged list must hold 45, so one answer
                                              // per batch counts.
                                              StoreProductQuery answer{.notFoundIds = batch};
                                              if (batch.front() != "id0") {
                                                answer.error = StoreError{.code = batch.front()};
                                              }
                                              return async::makeReadyFuture(std::move(answer));
                                            }).future();
  executor.runUntilIdle();
  ASSERT_TRUE(merged.isReady());
  EXPECT_EQ(merged.value().error->code, "id20");
  EXPECT_EQ(merged.value().notFoundIds.size(), 45u);
}

}  // namespace
}  // namespace korvel::app
