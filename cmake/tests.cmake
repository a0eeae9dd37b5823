# Unit tests (beside the code they test) and the end-to-end suite, which
# runs the built fwver in a temporary directory. With FWVER_WINDOWS_EXE set
# to a cross-built fwver.exe, the end-to-end suite also runs it under wine.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(fwver_tests
  app/fwver_test.cc
  fuzz/fuzz_regression_test.cc
  image/candidate_line_reader_test.cc
  image/read_window_test.cc
  image/sbin_image_test.cc
  image/srec_candidates_test.cc
  image/srec_image_test.cc
  image/srec_objcopy_test.cc
  image/srec_version_line_test.cc
  image/srecord_line_test.cc
  image/text_line_reader_test.cc
  platform/directory_search_test.cc
  platform/disk_test.cc
  platform/extension_test.cc
  version/version_class_test.cc
  version/version_locations_test.cc
)
target_link_libraries(fwver_tests PRIVATE fwver_fuzz_checks GTest::gtest_main)
target_compile_definitions(fwver_tests PRIVATE FWVER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(fwver_tests TEST_PREFIX "unit.")

add_executable(fwver_e2e_tests app/fwver_e2e_test.cc)
target_link_libraries(fwver_e2e_tests PRIVATE fwver_testing GTest::gtest_main)
gtest_discover_tests(fwver_e2e_tests TEST_PREFIX "e2e."
  PROPERTIES ENVIRONMENT "FWVER_EXE=$<TARGET_FILE:fwver>")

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
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
      COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target package
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
    set(FWVER_WINDOWS_EXE ${CMAKE_BINARY_DIR}/windows/fwver.exe)
  elseif(FWVER_WINDOWS_TESTS STREQUAL "ON")
    message(FATAL_ERROR "FWVER_WINDOWS_TESTS=ON needs x86_64-w64-mingw32-g++-posix and wine")
  endif()
endif()
if(FWVER_WINDOWS_EXE)
  gtest_discover_tests(fwver_e2e_tests TEST_PREFIX "e2e-windows."
    PROPERTIES ENVIRONMENT "FWVER_EXE=${FWVER_WINDOWS_EXE}")
endif()
