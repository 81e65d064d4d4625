# Packages come from Debian (scripts/setup installs them).
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(Qt6 REQUIRED COMPONENTS Core Gui DBus)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CURL REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
find_package(pugixml REQUIRED)

if(KORVEL_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(korvel_asio INTERFACE)
target_include_directories(korvel_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(korvel_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(korvel_asio INTERFACE Threads::Threads)
add_library(korvel::asio ALIAS korvel_asio)
