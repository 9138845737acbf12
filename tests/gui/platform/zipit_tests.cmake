# Tests of the ZIP extraction stand-in; archives are made with Debian's zip
# and, for names zip refuses to store, with libzip.
add_executable(korvane_platform_zip_tests ${CMAKE_CURRENT_LIST_DIR}/zipit_test.cpp)
target_include_directories(korvane_platform_zip_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
target_link_libraries(korvane_platform_zip_tests PRIVATE
  korvane_platform_zip PkgConfig::LIBZIP GTest::gtest_main korvane_warnings)
gtest_discover_tests(korvane_platform_zip_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
