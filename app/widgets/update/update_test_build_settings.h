#pragma once

// The public page of the test-build service, opened when a test-build offer's own link opens
// nothing. A build setting: -DKORVEL_TEST_BUILD_SERVICE_PAGE=...; the default is a test value.

#ifndef KORVEL_TEST_BUILD_SERVICE_PAGE
#define KORVEL_TEST_BUILD_SERVICE_PAGE "https://test-builds.korvelvpn.test/"
#endif

namespace korvel::app {

inline constexpr const char* kTestBuildServicePage = KORVEL_TEST_BUILD_SERVICE_PAGE;

}  // namespace korvel::app
