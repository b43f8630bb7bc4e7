include(GoogleTest)

# rl_library(NAME DIR dir [DEPS ...]): a static library from the .cpp files directly under
# src/DIR (sub-folders are libraries of their own). A folder with no sources yet gives an
# interface library, so dependents link the same way either way.
function(rl_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${ARG_DIR}/*.cpp")
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# rl_test(NAME DIR dir DEPS ... [LABELS ...]): one GoogleTest executable from every .cpp under
# tests/DIR, its tests carrying the ctest labels given ("slow": left out of the ASan run).
function(rl_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE REDLIGHT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Mesa's software renderer starts a thread per core in every process that opens a GL
  # context; two per test keep a test run's load near its -j.
  set(properties ENVIRONMENT "REDLIGHT_ASSETS=${PROJECT_SOURCE_DIR}/assets"
                 ENVIRONMENT_MODIFICATION "LP_NUM_THREADS=set:2")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

# rl_bench(NAME SOURCES ...): a Google Benchmark executable.
function(rl_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/bench" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE REDLIGHT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
