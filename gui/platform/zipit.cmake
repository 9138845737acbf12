# The ZIP extraction stand-in, written on libzip.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)

add_library(korvane_platform_zip STATIC
  ${CMAKE_CURRENT_LIST_DIR}/zipit.cpp)
target_include_directories(korvane_platform_zip PUBLIC ${PROJECT_SOURCE_DIR}/gui)
target_link_libraries(korvane_platform_zip PRIVATE PkgConfig::LIBZIP korvane_warnings)
