# Unit tests (beside the code they test) and the end-to-end suite, which
# runs the built fwver in a temporary directory. With FWVER_WINDOWS_EXE set
# to a cross-built fwver.exe, the end-to-end suite also runs it under wine.
find_package(GTest)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "FWVER_TESTS=ON needs GoogleTest (Debian: apt-get install libgtest-dev)")
endif()
include(GoogleTest)

add_executable(fwver_tests
  app/fwver_test.cc
  app/image_formats_test.cc
  app/json_text_test.cc
  app/options_test.cc
  app/ordered_outcomes_test.cc
  app/thread_count_test.cc
  fuzz/fuzz_regression_test.cc
  image/container_tools_test.cc
  image/dfuse/dfuse_image_test.cc
  image/elf/elf_image_test.cc
  image/elf/elf_memory_test.cc
  image/elf/elf_toolchain_test.cc
  image/headers/esp_descriptors_test.cc
  image/headers/header_scan_test.cc
  image/headers/mcuboot_header_test.cc
  image/headers/zephyr_bindesc_test.cc
  image/ihex/ihex_candidates_test.cc
  image/ihex/ihex_image_test.cc
  image/ihex/ihex_line_test.cc
  image/ihex/ihex_memory_test.cc
  image/ihex/ihex_tools_test.cc
  image/address_fields_test.cc
  image/image_memory_test.cc
  image/memory_digest_test.cc
  image/kept_bytes_test.cc
  image/missed_version_test.cc
  image/printable_text_test.cc
  image/reason_code_test.cc
  image/open_image_test.cc
  image/sbin/sbin_image_test.cc
  image/sbin/sbin_memory_test.cc
  image/srec/srec_candidates_test.cc
  image/srec/srec_image_test.cc
  image/srec/srec_memory_test.cc
  image/srec/srec_objcopy_test.cc
  image/srec/srec_version_line_test.cc
  image/srec/srecord_line_test.cc
  image/titxt/ti_txt_image_test.cc
  image/titxt/ti_txt_memory_test.cc
  image/uf2/uf2_image_test.cc
  platform/directory_search_test.cc
  platform/disk_test.cc
  platform/extension_test.cc
  platform/sha256_test.cc
  platform/utf16_test.cc
  read/read_window_test.cc
  read/text_reader_test.cc
  read/work_pool_test.cc
  testing/changing_files.cc
  testing/read_outcome.cc
  testing/walk_cases.cc
  version/expected_version_test.cc
  version/version_class_test.cc
  version/version_locations_test.cc
)
target_link_libraries(fwver_tests PRIVATE fwver_fuzz_checks GTest::gtest_main)
# The npm package uf2, an independent UF2 writer and reader, is installed
# under the build by a test of its own that the tests which use it wait
# for; without npm or the registry, those tests skip.
set(FWVER_NPM_DIR ${CMAKE_BINARY_DIR}/npm)
target_compile_definitions(fwver_tests PRIVATE FWVER_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  FWVER_NPM_DIR="${FWVER_NPM_DIR}")
gtest_discover_tests(fwver_tests TEST_PREFIX "unit." TEST_FILTER "-ContainerToolsTest.*")
add_test(NAME tools.npm_install_uf2
  COMMAND sh -c [[
    [ -f "$0/node_modules/uf2/package.json" ] && exit 0
    command -v npm >/dev/null || { echo "no npm: the tests of the uf2 package skip"; exit 0; }
    mkdir -p "$0" && cd "$0" &&
      timeout 300 npm install --no-audit --no-fund --no-save uf2@2.0.0 >npm.log 2>&1 ||
      { cat npm.log; echo "npm install uf2 failed: the tests of the uf2 package skip"; }
    exit 0]] ${FWVER_NPM_DIR})
set_tests_properties(tools.npm_install_uf2 PROPERTIES FIXTURES_SETUP uf2_package)
gtest_discover_tests(fwver_tests TEST_PREFIX "tools." TEST_FILTER "ContainerToolsTest.*"
  PROPERTIES FIXTURES_REQUIRED uf2_package)

add_executable(fwver_e2e_tests app/fwver_e2e_test.cc app/fwver_elf_e2e_test.cc
  app/fwver_input_e2e_test.cc app/fwver_formats_e2e_test.cc app/fwver_layouts_e2e_test.cc
  app/fwver_limits_e2e_test.cc app/fwver_names_e2e_test.cc app/fwver_address_e2e_test.cc
  app/fwver_components_e2e_test.cc app/fwver_scan_e2e_test.cc testing/run_cases.cc)
target_link_libraries(fwver_e2e_tests PRIVATE fwver_testing GTest::gtest_main)
# ThreadSanitizer keeps shadow memory beside every byte the tool touches,
# AddressSanitizer shadow memory and a quarantine of freed blocks; the
# memory the end-to-end cases allow grows with them. The kernel also counts
# in a child's peak the pages of the test process that the fork shared with
# it, and a sanitized test process holds some 45 MiB of them.
target_compile_definitions(fwver_e2e_tests PRIVATE FWVER_VERSION="${PROJECT_VERSION}"
  FWVER_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  FWVER_MEMORY_FACTOR=$<IF:$<BOOL:${FWVER_TSAN}>,4,$<IF:$<BOOL:${FWVER_SANITIZE}>,4,1>>
  $<$<OR:$<BOOL:${FWVER_SANITIZE}>,$<BOOL:${FWVER_TSAN}>>:FWVER_SANITIZED>)
# Each platform's listing leaves out the suites of the other's cases.
gtest_discover_tests(fwver_e2e_tests TEST_PREFIX "e2e."
  TEST_FILTER "-WindowsCases/*"
  PROPERTIES ENVIRONMENT "FWVER_EXE=$<TARGET_FILE:fwver>")
# The same on one and on two threads: the output must not change with them.
foreach(threads 1 2)
  gtest_discover_tests(fwver_e2e_tests TEST_PREFIX "e2e-threads${threads}."
    TEST_FILTER "Cases/FwverE2ETest.WritesExactlyTheReport/*:PosixCases/FwverE2ETest.WritesExactlyTheReport/*"
    PROPERTIES ENVIRONMENT "FWVER_EXE=$<TARGET_FILE:fwver>"
    # A property of its own: a list in ENVIRONMENT would not survive the
    # discovery of the tests.
    ENVIRONMENT_MODIFICATION "FWVER_THREADS=set:${threads}")
endforeach()

# Many small images on 16 threads under address-space limits (ulimit -v):
# the report and exit code of one thread. Linux only; not under the
# sanitizers, which reserve far more address space than these limits.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT FWVER_SANITIZE AND NOT FWVER_TSAN AND NOT FWVER_FUZZ)
  add_test(NAME e2e.work_pool.address_limit
    COMMAND sh ${CMAKE_SOURCE_DIR}/read/work_pool_limit_test.sh $<TARGET_FILE:fwver>)
endif()

# The examples of the README and the man page, run and compared. The test
# reads its list of examples from the documents: a change to one of them
# relinks it, and so lists them anew.
add_executable(fwver_doc_tests doc/doc_examples_test.cc doc/format_table_doc_test.cc
  doc/options_doc_test.cc doc/reason_codes_doc_test.cc)
target_link_libraries(fwver_doc_tests PRIVATE fwver_testing GTest::gtest_main)
target_compile_definitions(fwver_doc_tests PRIVATE FWVER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
set_property(TARGET fwver_doc_tests APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/fwver.1)
gtest_discover_tests(fwver_doc_tests TEST_PREFIX "doc."
  PROPERTIES ENVIRONMENT "FWVER_EXE=$<TARGET_FILE:fwver>")

if(FWVER_BUILD_BENCH)
  # The benchmark refuses what is not a program it can run: a message on
  # standard error, nothing on standard output, a non-zero exit.
  add_test(NAME bench.refuses_a_path_that_is_no_program
    COMMAND sh -c [[
      for path in /nonexistent/fwver / "$1"; do
        out=$("$0" "$path" 1 1 2>/dev/null) && exit 1
        [ -z "$out" ] || exit 1
        "$0" "$path" 1 1 2>&1 | grep -q 'is not an executable program' || exit 1
      done]] $<TARGET_FILE:srec_bench> ${CMAKE_SOURCE_DIR}/README.md)
endif()

# The Windows build under wine: a given fwver.exe, or one cross-built here
# when the mingw-w64 compiler and wine are installed (AUTO), or must be (ON).
set(FWVER_WINDOWS_EXE "" CACHE FILEPATH
    "A Windows fwver.exe to run the end-to-end suite on under wine")
set(FWVER_WINDOWS_TESTS AUTO CACHE STRING
    "Cross-build fwver.exe and run the end-to-end suite under wine: AUTO, ON or OFF")
if(NOT FWVER_WINDOWS_EXE AND NOT FWVER_WINDOWS_TESTS STREQUAL "OFF")
  find_program(FWVER_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  find_program(FWVER_WINE wine)
  if(FWVER_MINGW_CXX AND FWVER_WINE)
    include(ExternalProject)
    ExternalProject_Add(fwver_windows
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/windows
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release -DFWVER_TESTS=OFF
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
      COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target package
      INSTALL_COMMAND "")
    # The sub-build and its zip are redone when one of their sources
    # changes, and only then.
    file(GLOB_RECURSE windows_sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/app/*.cc ${CMAKE_SOURCE_DIR}/app/*.h
      ${CMAKE_SOURCE_DIR}/image/*.cc ${CMAKE_SOURCE_DIR}/image/*.h
      ${CMAKE_SOURCE_DIR}/platform/*.cc ${CMAKE_SOURCE_DIR}/platform/*.h
      ${CMAKE_SOURCE_DIR}/read/*.cc ${CMAKE_SOURCE_DIR}/read/*.h
      ${CMAKE_SOURCE_DIR}/version/*.cc ${CMAKE_SOURCE_DIR}/version/*.h)
    list(FILTER windows_sources EXCLUDE REGEX "_test\\.cc$")
    ExternalProject_Add_Step(fwver_windows sources
      DEPENDEES configure DEPENDERS build
      DEPENDS ${windows_sources} ${CMAKE_SOURCE_DIR}/CMakeLists.txt
              ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
              ${CMAKE_SOURCE_DIR}/cmake/packaging.cmake ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
              ${CMAKE_SOURCE_DIR}/cmake/hardening.cmake
              ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
              ${CMAKE_SOURCE_DIR}/LICENSE)
    set(FWVER_WINDOWS_EXE ${CMAKE_BINARY_DIR}/windows/fwver.exe)
  elseif(FWVER_WINDOWS_TESTS STREQUAL "ON")
    message(FATAL_ERROR "FWVER_WINDOWS_TESTS=ON needs x86_64-w64-mingw32-g++-posix and wine")
  endif()
endif()
if(FWVER_WINDOWS_EXE)
  # The suite's runs of wine find one wineserver up from the first to the
  # last: a wine process of its own runs meanwhile (testing/wine_session.sh).
  set(wine_session ${CMAKE_BINARY_DIR}/wine-session)
  add_test(NAME e2e-windows.session.start
    COMMAND sh ${CMAKE_SOURCE_DIR}/testing/wine_session.sh start ${wine_session})
  add_test(NAME e2e-windows.session.stop
    COMMAND sh ${CMAKE_SOURCE_DIR}/testing/wine_session.sh stop ${wine_session})
  set_tests_properties(e2e-windows.session.start PROPERTIES FIXTURES_SETUP wine_session)
  set_tests_properties(e2e-windows.session.stop PROPERTIES FIXTURES_CLEANUP wine_session)
  gtest_discover_tests(fwver_e2e_tests TEST_PREFIX "e2e-windows."
    TEST_FILTER "-PosixCases/*:PosixE2ETest.*"
    PROPERTIES ENVIRONMENT "FWVER_EXE=${FWVER_WINDOWS_EXE}" FIXTURES_REQUIRED wine_session)
endif()

# The fault suite: fwver run under a library of its own that makes reads,
# directory listings, allocations and writes of standard output fail on cue.
# Linux only; not under the sanitizers, which a preloaded library upsets.
# Its runs read one file at a time, so that each sweep meets the same calls.
# The long sweeps (LongSweep: the large images struck at every call where
# one strike covers the others) are tests only with FWVER_LONG_TESTS=ON, as
# fault-long.*, which CI runs.
option(FWVER_LONG_TESTS "Also add the long fault sweeps (fault-long.*) to the tests" OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT FWVER_SANITIZE AND NOT FWVER_TSAN)
  add_library(fwver_fault_preload SHARED testing/fault_preload.cc)
  target_link_libraries(fwver_fault_preload PRIVATE fwver_flags ${CMAKE_DL_LIBS})
  add_executable(fwver_fault_tests app/fwver_fault_test.cc)
  target_link_libraries(fwver_fault_tests PRIVATE fwver_testing GTest::gtest_main)
  target_compile_definitions(fwver_fault_tests PRIVATE
    FWVER_EXE="$<TARGET_FILE:fwver>"
    FWVER_FAULT_PRELOAD="$<TARGET_FILE:fwver_fault_preload>")
  add_dependencies(fwver_fault_tests fwver fwver_fault_preload)
  gtest_discover_tests(fwver_fault_tests TEST_PREFIX "fault." TEST_FILTER "-LongSweep/*")
  if(FWVER_LONG_TESTS)
    gtest_discover_tests(fwver_fault_tests TEST_PREFIX "fault-long." TEST_FILTER "LongSweep/*")
  endif()
endif()
