/*
 * Splits a long id list into batches, runs them in waves and folds the answers into one result.
 * Each batch goes through up to two attempts that turn exceptions into an empty optional, so an
 * ordinary failure never stops the other batches. Coroutine parameters are taken by value, because
 * a suspended task must own its ids and routine.
 */
#include "app/services/store/catalog/store_catalog_query.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// One attempt at a batch; none when the routine raised (at the call or through its future).
Task<std::optional<StoreProductQuery>> attempt(StoreCatalogQueryRoutine query, std::vector<std::string> ids) {
  Future<StoreProductQuery> answer;
  try {
    // The routine can throw before there is a future to await, so the call and the await are
    // guarded separately.
    answer = query(std::move(ids));
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  try {
    co_return co_await answer;
  } catch (const std::exception&) {
  }
  co_return std::nullopt;
}

StoreProductQuery unanswered(std::vector<std::string> ids) {
  return StoreProductQuery{.notFoundIds = std::move(ids),
                           .error = StoreError{.source = "store_catalog",
                                               .code = "query_failed",
                                               .message = "Catalog batch could not be loaded"}};
}

Task<StoreProductQuery> queryBatch(StoreCatalogQueryRoutine query, std::vector<std::string> ids) {
  // The ids are copied into each attempt because the retry, and the answer for a batch that failed
  // twice, still need them.
  std::optional<StoreProductQuery> first = co_await attempt(query, ids);
  if (first && !first->error) co_return std::move(*first);
  std::optional<StoreProductQuery> second = co_await attempt(query, ids);
  if (!first) {
    if (second) co_return std::move(*second);
    co_return unanswered(std::move(ids));
  }
  if (!second) co_return std::move(*first);
  // With errors on both sides the fuller answer wins: 18 details then 15 keeps the first, while a
  // tie goes to the second.
  if (second->error && second->productDetails.size() < first->productDetails.size()) co_return std::move(*first);
  co_return std::move(*second);
}

void append(StoreProductQuery& merged, StoreProductQuery batch) {
  for (StoreProductDetails& details : batch.productDetails) merged.productDetails.push_back(std::move(details));
  for (std::string& id : batch.notFoundIds) merged.notFoundIds.push_back(std::move(id));
  if (!merged.error && batch.error) merged.error = std::move(batch.error);
}

}  // namespace

Task<StoreProductQuery> queryStoreCatalog(std::vector<std::string> ids, StoreCatalogQueryRoutine query) {
  std::vector<std::vector<std::string>> batches;
  for (std::size_t start = 0; start < ids.size(); start += kStoreCatalogBatchSize) {
    const std::size_t end = std::min(ids.size(), start + kStoreCatalogBatchSize);
    // 45 ids give the ranges 0-20, 20-40 and 40-45; an empty list gives no batch and an empty
    // result.
    batches.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.begin() + static_cast<std::ptrdiff_t>(end));
  }
  StoreProductQuery merged;
  for (std::size_t wave = 0; wave < batches.size(); wave += kStoreCatalogBatchesAtOnce) {
    // The batches of a wave run at once (tasks start eagerly); their answers are taken in
    // batch order once all are in.
    std::vector<Task<StoreProductQuery>> running;
    const std::size_t end = std::min(batches.size(), wave + kStoreCatalogBatchesAtOnce);
    for (std::size_t b = wave; b < end; ++b) running.push_back(queryBatch(query, batches[b]));
    // Awaiting in start order keeps the merged order independent of which batch finishes first.
    for (Task<StoreProductQuery>& batch : running) append(merged, co_await batch);
  }
  co_return merged;
}

}  // namespace korvel::app
