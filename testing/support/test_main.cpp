#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Tests reach only loopback: the connection check's outside probes (the exit trace and the
  // public names it resolves) and the trouble-shooter's connectivity checks default to a
  // closed local port and the local name, unless the environment points them elsewhere.
  setenv("KORVEL_CHECK_TRACE_HOSTS", "127.0.0.1:9", /*overwrite=*/0);
  setenv("KORVEL_CHECK_PUBLIC_DNS_HOSTS", "localhost", /*overwrite=*/0);
  setenv("KORVEL_AUTOFIX_CONNECTIVITY_URLS",
         "https://127.0.0.1:9/generate_204,https://127.0.0.1:9/generate_204,https://127.0.0.1:9/hotspot-detect.html",
         /*overwrite=*/0);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
