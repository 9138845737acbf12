# Build time of the unoptimised (Debug, sanitizer) build, included once
# every target is defined.
#
# The test programs: most of a test file's compile time goes to parsing
# GoogleTest and the standard library, and the test programs are many.
# Every GoogleTest program under tests/ shares one precompiled header, and
# the files of each program are compiled together in batches (unity build).
# The optimised build compiles each file on its own without one: GCC 12
# reports false string bounds warnings (-Wstringop-overflow, -Warray-bounds
# inside std::string) at -O3 both in joined units and in units that read a
# precompiled header. The GoogleTest names, and so the CTest list, stay as
# they are. KORVANE_FAST_TEST_BUILD=OFF turns all of this off.
option(KORVANE_FAST_TEST_BUILD "Precompiled header and unity build for the Debug test programs" ON)

# Every target defined in `dir` and the folders below it.
function(korvane_targets_below dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    korvane_targets_below("${sub}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(korvane_speed_up_test_builds)
  if(NOT KORVANE_FAST_TEST_BUILD OR NOT KORVANE_BUILD_TESTS OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  # The header's host. Its code is position-independent like that of the
  # Qt programs (a precompiled header serves only units compiled alike), so
  # every test program is compiled with -fPIC.
  set(host_source "${PROJECT_BINARY_DIR}/korvane_test_pch.cpp")
  if(NOT EXISTS "${host_source}")
    file(WRITE "${host_source}" "// Host of the tests' precompiled header.\n")
  endif()
  add_library(korvane_test_pch OBJECT "${host_source}")
  target_link_libraries(korvane_test_pch PRIVATE GTest::gtest korvane_warnings)
  target_compile_options(korvane_test_pch PRIVATE -fPIC)
  target_precompile_headers(korvane_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <array> <cstdint> <cstdio> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <set> <sstream> <string>
    <string_view> <variant> <vector>)

  korvane_targets_below("${PROJECT_SOURCE_DIR}/tests" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT libraries MATCHES "GTest::")
      continue()
    endif()
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM korvane_test_pch)
    # A program whose folder sets UNITY_BUILD OFF keeps its files apart.
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity STREQUAL "OFF")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
  endforeach()
endfunction()

# The main window's units (the program's largest library) parse the Qt
# Widgets headers each: in the unoptimised build they share them
# precompiled too.
function(korvane_speed_up_main_window_build)
  if(NOT KORVANE_FAST_TEST_BUILD OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT TARGET korvane_mainwindow)
    return()
  endif()
  target_precompile_headers(korvane_mainwindow PRIVATE
    <QAction> <QApplication> <QCheckBox> <QDialog> <QFile> <QFileDialog>
    <QHBoxLayout> <QLabel> <QLineEdit> <QMainWindow> <QMenu> <QPushButton>
    <QScrollBar> <QString> <QTableView> <QTextEdit> <QVBoxLayout> <QWidget>
    <functional> <memory> <optional> <string> <vector>)
endfunction()

korvane_speed_up_test_builds()
korvane_speed_up_main_window_build()
