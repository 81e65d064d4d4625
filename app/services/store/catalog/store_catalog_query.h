#pragma once

// queryStoreCatalog: asks a store for the details of many product ids in batches and merges
// the answers into one. The ids are cut, in order, into batches of 20; four batches at a time
// are asked together and awaited together before the next four start. A batch is asked at most
// twice: a clean first answer is kept; after a first attempt that raised, the second attempt's
// answer is kept, and when that raises too the batch counts every id as not found with a
// "store_catalog"/"query_failed" error; after a first answer with an error, the second answer
// is kept unless it raised or it carries an error with fewer details than the first.
// Details and not-found ids are appended in batch order; the first error in batch order is the
// merged error.
//
//   StoreProductQuery all = co_await queryStoreCatalog(ids, [](std::vector<std::string> batch) {
//     return store.queryProductDetails(std::move(batch));
//   });

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/services/store/plugin/store_plugin.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kStoreCatalogBatchSize = 20;
inline constexpr std::size_t kStoreCatalogBatchesAtOnce = 4;

// Asks one batch; may throw or fail its future.
using StoreCatalogQueryRoutine = std::function<toolkit::async::Future<StoreProductQuery>(std::vector<std::string>)>;

toolkit::async::Task<StoreProductQuery> queryStoreCatalog(std::vector<std::string> ids, StoreCatalogQueryRoutine query);

}  // namespace korvel::app
