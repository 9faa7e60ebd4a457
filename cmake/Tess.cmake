# Small helpers shared by every folder's CMakeLists.txt.

# Qt is looked up once, on first use by a ui library or program.
macro(tess_find_qt)
  if(NOT Qt6_FOUND)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
    set(CMAKE_AUTOMOC ON)
  endif()
endmacro()

# tess_library(name STATIC|SHARED SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
function(tess_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE tess_warnings ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
endfunction()

# tess_test(name SOURCES ... DEPS ...): one GoogleTest executable, registered with CTest.
# Tests get the test data folder in TESS_TEST_DATA; the shared test entry point gives each test
# process an offscreen display and a fresh profile folder of its own.
function(tess_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tess_warnings ${ARG_DEPS} tess_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TESS_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TESS_BUILD_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
