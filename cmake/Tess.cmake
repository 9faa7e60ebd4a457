# Small helpers shared by every folder's CMakeLists.txt.

# Qt is looked up once, on first use by a ui library or program.
macro(tess_find_qt)
  if(NOT Qt6_FOUND)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Svg Test)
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

# tess_tsan_test(name SOURCES ... [ARCHIVE ...] [LIBS ...]): the sources once more under
# ThreadSanitizer, which cannot share a process with the other sanitizers, so the executable takes
# only the sources given and nothing built with them. ARCHIVE sources are built under it too into
# a static library of which the linker takes only what the test reaches; LIBS are system
# libraries they need. Registered as test `name` with the label tsan (GCC builds only).
function(tess_tsan_test name)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR TESS_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;ARCHIVE;LIBS" ${ARGN})
  find_package(Threads REQUIRED)
  add_executable(test_${name} ${ARG_SOURCES})
  set(targets test_${name})
  if(ARG_ARCHIVE)
    add_library(test_${name}_code STATIC ${ARG_ARCHIVE})
    target_link_libraries(test_${name}_code PUBLIC ${ARG_LIBS} Threads::Threads)
    target_link_libraries(test_${name} PRIVATE test_${name}_code)
    list(APPEND targets test_${name}_code)
  endif()
  foreach(target IN LISTS targets)
    set_target_properties(${target} PROPERTIES
      COMPILE_OPTIONS "-fsanitize=thread;-g;-O1"
      LINK_OPTIONS "-fsanitize=thread")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  endforeach()
  target_compile_definitions(test_${name} PRIVATE TESS_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_link_libraries(test_${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS} Threads::Threads)
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES LABELS tsan ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()
