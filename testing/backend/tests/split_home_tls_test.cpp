// The split home names the account's home country in each of the app's twelve languages,
// as the app asks for it ("/split-tunneling/intent?lang=<code>").

#include <gtest/gtest.h>

#include <string>

#include "testing/backend/service_api/split_routes.h"
#include "testing/backend/tests/backend_api_tls_test.h"

namespace korvel::testing::backend {
namespace {

struct HomeNameCase {
  const char* country;
  const char* language;
  const char* name;
};

class SplitHomeTest : public BackendApiTlsTest {
 protected:
  json::Json home(const std::string& language) { return dataOf(send("GET", "/split-tunneling/intent?lang=" + language)); }
};

TEST_F(SplitHomeTest, TheHomeCountryIsNamedInEveryLanguageOfTheApp) {
  const HomeNameCase cases[] = {
      {"NL", "en", "Netherlands"}, {"NL", "ru", "Нидерланды"},     {"NL", "zh", "荷兰"},
      {"NL", "ar", "هولندا"},      {"NL", "pt", "Países Baixos"},  {"NL", "es", "Países Bajos"},
      {"NL", "de", "Niederlande"}, {"NL", "fr", "Pays-Bas"},       {"NL", "tr", "Hollanda"},
      {"NL", "it", "Paesi Bassi"}, {"NL", "id", "Belanda"},        {"NL", "ur", "نیدر لینڈز"},
      {"DE", "en", "Germany"},     {"DE", "ru", "Германия"},       {"DE", "zh", "德国"},
      {"DE", "ar", "ألمانيا"},     {"DE", "pt", "Alemanha"},       {"DE", "es", "Alemania"},
      {"DE", "de", "Deutschland"}, {"DE", "fr", "Allemagne"},      {"DE", "tr", "Almanya"},
      {"DE", "it", "Germania"},    {"DE", "id", "Jerman"},         {"DE", "ur", "جرمنی"},
      {"DE", "pt_BR", "Alemanha"}, {"NL", "sv", "Netherlands"},
  };
  for (const HomeNameCase& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.language);
    server->serviceApi().module<SplitRoutes>().setHomeCountry(c.country);
    const json::Json data = home(c.language);
    EXPECT_EQ(data.value("home_country", ""), c.country);
    EXPECT_EQ(data.value("home_country_name", ""), c.name);
  }
}

}  // namespace
}  // namespace korvel::testing::backend
