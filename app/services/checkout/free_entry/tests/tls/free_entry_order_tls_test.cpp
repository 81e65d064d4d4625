// The free entry order of a paired route against the local HTTPS backend over real TLS: the
// granted entry, the refusal of a second one, and how error statuses and odd bodies read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/free_entry/free_entry_order.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::TrialRoutes;

// order() waits for the coroutine to end, so the tests read as plain calls. Its default exit,
// "42", is also the one in the entry id and the path that the tests expect.
class FreeEntryOrderTlsTest : public testing::SignedInTlsTest {
 protected:
  TrialRoutes& routes() { return server->serviceApi().module<TrialRoutes>(); }
  DataOrFailure<EntryOrderResult> order(std::string exit = "42") {
    return wait(orderFreeEntry(std::move(exit), json::Json{{"operation_id", "op-1"}}));
  }
};

// The two calls are the same, and the backend's memory of the first is what makes it refuse the
// second. Their order therefore matters.
TEST_F(FreeEntryOrderTlsTest, GrantedOnceThenRefusedAsData) {
  const DataOrFailure<EntryOrderResult> first = order();
  ASSERT_TRUE(first.isSuccess()) << first.message().value_or("");
  EXPECT_TRUE(first.data()->isFree());
  EXPECT_EQ(first.data()->entryServiceId, "entry-42");
  // The caller's body has to reach the backend unchanged.
  EXPECT_EQ(routes().entryOrders()[0]["body"], (json::Json{{"operation_id", "op-1"}}));

  const DataOrFailure<EntryOrderResult> second = order();
  ASSERT_TRUE(second.isSuccess()) << "an error status with an error result is the result";
  EXPECT_TRUE(second.data()->isError());
  EXPECT_EQ(second.data()->code, "entry_exists");
  EXPECT_EQ(second.data()->reason, "open_order");
}

// The data flag says whether the answer should come back as a result or as a failure; each answer
// that does come back here is an error result.
TEST_F(FreeEntryOrderTlsTest, AnswersThatDoNotReadAsAResult) {
  struct Case {
    const char* name;
    BackendAnswer answer;
    bool data;
  };
  // The two 500 rows differ only in the code: without it the body claims a grant and is a failure,
  // with it the body is a refusal and is data.
  const std::vector<Case> cases = {
      {"409 not ok", BackendAnswer{409, json::Json{{"status", "error"}, {"message", "busy"}}}, true},
      {"500 that reads as granted", BackendAnswer{500, json::Json{{"status", "ok"}}}, false},
      {"500 ok with a code", BackendAnswer{500, json::Json{{"status", "ok"}, {"code", "entry_products_off"}}}, true},
      {"a list", BackendAnswer{200, json::Json::array()}, false},
      {"a text", BackendAnswer{200, json::Json("ok")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be queued before order() is called, as that call's request is the one it answers.
    routes().queueEntryAnswer(c.answer);
    const DataOrFailure<EntryOrderResult> result = order();
    EXPECT_EQ(result.isSuccess(), c.data);
    if (c.data) {
      EXPECT_TRUE(result.data()->isError());
    } else {
      EXPECT_EQ(result.message(), MyAPI::tr("unexpected_error"));
    }
  }
}

// Joined as it stands, "../account" would point outside the services path. The empty list of
// orders shows that the call failed before sending, not that the backend refused it.
TEST_F(FreeEntryOrderTlsTest, AnExitIdThatIsNoPathSegmentSendsNothing) {
  const DataOrFailure<EntryOrderResult> result = order("../account");
  EXPECT_FALSE(result.isSuccess());
  EXPECT_TRUE(routes().entryOrders().empty());
}

// The path must match the default exit of order(), or the drop would not hit this request. Only a
// non-empty text is asked for, as the wording comes from the transport.
TEST_F(FreeEntryOrderTlsTest, ATransportFailureKeepsItsText) {
  server->setFault("POST", "/services/42/entry-free", {.dropConnection = true, .times = 1});
  const DataOrFailure<EntryOrderResult> result = order();
  EXPECT_FALSE(result.isSuccess());
  EXPECT_FALSE(result.message().value_or("").empty());
}

}  // namespace
}  // namespace korvel::app
