include(GoogleTest)

# Options every target of ours compiles with.
add_library(korvel_options INTERFACE)
target_compile_options(korvel_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(KORVEL_WERROR)
  target_compile_options(korvel_options INTERFACE -Werror)
  # g++ 12's optimiser reports overlapping copies inside std::string's operator+, copies out
  # of bounds inside std::vector's insert and unset values inside nested std::optional that
  # cannot happen; in optimised builds they stay warnings rather than stopping the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
     AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(korvel_options INTERFACE -Wno-error=restrict -Wno-error=array-bounds
                           -Wno-error=stringop-overflow -Wno-error=stringop-overread
                           -Wno-error=maybe-uninitialized)
  endif()
endif()
target_include_directories(korvel_options INTERFACE ${PROJECT_SOURCE_DIR})

if(KORVEL_SANITIZE STREQUAL "thread")
  # g++ 12 warns about the fences inside Asio that ThreadSanitizer cannot see.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(NOT KORVEL_SANITIZE STREQUAL "")
  string(REPLACE ";" "," _korvel_san "${KORVEL_SANITIZE}")
  add_compile_options(-fsanitize=${_korvel_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_korvel_san})
endif()

# korvel_library(NAME [STATIC|SHARED|INTERFACE] SOURCES ... DEPS ...)
function(korvel_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;INTERFACE" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE korvel_options ${ARG_DEPS})
    return()
  endif()
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC korvel_options ${ARG_DEPS})
endfunction()

# korvel_label_needs(LABEL [TARGET...]): the tests of LABEL need these targets built (their
# binaries, and through those binaries' own dependencies what they run). Each label gets a
# target korvel_tests_<label> that builds exactly that (korvel_label_targets below), so one
# label builds and runs without the rest: `cmake --build <dir> --target korvel_tests_core`.
function(korvel_label_needs label)
  set_property(GLOBAL APPEND PROPERTY KORVEL_TEST_LABELS ${label})
  set_property(GLOBAL APPEND PROPERTY KORVEL_LABEL_TARGETS_${label} ${ARGN})
endfunction()

# korvel_label_targets(): once every test is known, the korvel_tests_<label> targets, and the
# labels one a line in <build>/korvel_test_labels.txt for scripts/test.
function(korvel_label_targets)
  get_property(labels GLOBAL PROPERTY KORVEL_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  list(SORT labels)
  foreach(label IN LISTS labels)
    get_property(targets GLOBAL PROPERTY KORVEL_LABEL_TARGETS_${label})
    add_custom_target(korvel_tests_${label})
    if(targets)
      add_dependencies(korvel_tests_${label} ${targets})
    endif()
  endforeach()
  list(JOIN labels "\n" lines)
  file(WRITE ${PROJECT_BINARY_DIR}/korvel_test_labels.txt "${lines}\n")
endfunction()

# korvel_gtest(NAME LABEL label SOURCES ... DEPS ...): one GoogleTest binary per module,
# registered test by test with CTest under its area's label.
# RUN_SERIAL: the binary's tests run one at a time, as the binary itself runs them (they
# hold a lock named for the binary), beside the other tests: tests with real peers (sshd,
# namespaces, worlds) that should not pile up on each other. They wait on their peers far
# more than they compute, so they are started first (a high cost) and the rest of the
# suite runs meanwhile; a machine left idle for each of them in turn costs the suite
# minutes.
function(korvel_gtest name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvel_options ${ARG_DEPS} korvel_test_main)
  korvel_label_needs(${ARG_LABEL} ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(one_at_a_time)
  if(ARG_RUN_SERIAL)
    set(one_at_a_time RESOURCE_LOCK ${name} COST 1000)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${one_at_a_time})
endfunction()

# korvel_benchmark(NAME [OWN_MAIN] SOURCES ... DEPS ...): reports figures; never part of
# CTest. OWN_MAIN: the program brings its own main instead of Google Benchmark's.
function(korvel_benchmark name)
  if(NOT KORVEL_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvel_options ${ARG_DEPS} benchmark::benchmark)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
endfunction()

# korvel_module(TARGET LABEL label DEPS ... [TEST_DEPS ...]):
# a static library from this directory's *.cpp and one GoogleTest binary
# (TARGET_tests) from tests/*_test.cpp, labelled for CTest.
function(korvel_module target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    korvel_library(${target} STATIC SOURCES ${sources} DEPS ${ARG_DEPS})
  else()
    korvel_library(${target} INTERFACE DEPS ${ARG_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests)
    korvel_gtest(${target}_tests LABEL ${ARG_LABEL}
      SOURCES ${tests} DEPS ${target} korvel_test_support ${ARG_TEST_DEPS})
  endif()
endfunction()

# korvel_area_tests(PREFIX LABEL label DEPS ...): for a module made of area
# subdirectories, one GoogleTest binary per area that has tests (PREFIX_<area>_tests from
# <area>/tests/*_test.cpp), so areas build and fail apart.
function(korvel_area_tests prefix)
  cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL" "DEPS" ${ARGN})
  file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/tests
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*/tests ${CMAKE_CURRENT_SOURCE_DIR}/*/*/*/tests
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*/*/*/tests)
  foreach(dir IN LISTS test_dirs)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    if(NOT tests)
      continue()
    endif()
    file(RELATIVE_PATH area ${CMAKE_CURRENT_SOURCE_DIR} ${dir}/..)
    string(REPLACE "/" "_" area "${area}")
    set(serial)
    if(ARG_RUN_SERIAL)
      set(serial RUN_SERIAL)
    endif()
    korvel_gtest(${prefix}_${area}_tests LABEL ${ARG_LABEL} ${serial}
      SOURCES ${tests} DEPS ${ARG_DEPS} korvel_test_support)
  endforeach()
endfunction()

# The sources of a module made of area subdirectories: every *.cpp below it except tests,
# benchmarks and fuzz targets, and except what the EXCLUDE patterns match. Names are matched
# below the module's own folder, so a checkout whose path holds such a name still finds its
# sources.
function(korvel_area_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER all EXCLUDE REGEX "(^|/)(tests|bench|fuzz)/")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER all EXCLUDE REGEX "${pattern}")
  endforeach()
  list(TRANSFORM all PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# korvel_area_library(NAME STATIC|SHARED [EXCLUDE regex...] DEPS ...): the module's library
# from its area sources (korvel_area_sources, less what EXCLUDE matches in the paths below
# the module's folder), or an interface target while it has none.
function(korvel_area_library name kind)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  korvel_area_sources(sources EXCLUDE ${ARG_EXCLUDE})
  if(sources)
    korvel_library(${name} ${kind} SOURCES ${sources} DEPS ${ARG_DEPS})
  else()
    korvel_library(${name} INTERFACE DEPS ${ARG_DEPS})
  endif()
endfunction()
