# Build time of the test programs and of the unoptimised build, included
# once every target is defined.
#
# The test programs: most of a test file's compile time goes to parsing
# GoogleTest and the standard library, and the test programs are many.
# Every GoogleTest program under tests/ shares one precompiled header, and
# the files of each program are compiled together in batches (unity build).
# In the optimised build the test programs' own files are compiled at
# KORVANE_TEST_OPTIMIZATION (-O0) instead of -O3: a test file's code gains
# nothing from optimisation (the work is done in the libraries under test),
# and unoptimised units compile in about two thirds of the time. At -O1 or
# more GCC 12 reports false string bounds warnings (-Wstringop-overflow,
# -Warray-bounds, -Wrestrict inside std::string) in optimised joined units
# and units that read a precompiled header, so optimised test programs leave
# these three warnings out. The libraries under test, the programs and the
# benchmarks stay at -O3 with every warning. The GoogleTest names, and so the CTest list, stay as they are.
# KORVANE_FAST_TEST_BUILD=OFF turns all of this off.
option(KORVANE_FAST_TEST_BUILD "Precompiled header and unity build for the test programs" ON)
set(KORVANE_TEST_OPTIMIZATION "-O0" CACHE STRING
    "Optimisation of the test programs' own files in an optimised build")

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

# A test entry file (NAME_test_main.cpp, the main() that sets up Qt before
# the tests) that several programs list is compiled once: each program
# links the one object of it instead of compiling its own.
function(korvane_share_test_main target libraries options)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(kept "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "_test_main\\.cpp$")
      list(APPEND kept "${source}")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE name)
    string(MAKE_C_IDENTIFIER "${name}" name)
    if(NOT TARGET korvane_${name})
      add_library(korvane_${name} OBJECT "${path}")
      # The program's libraries give the entry its include folders; those
      # imported in a subfolder only are not seen here (the Qt ones the
      # entries use are imported at the top).
      set(seen "")
      foreach(library IN LISTS libraries)
        if(TARGET ${library})
          list(APPEND seen ${library})
        endif()
      endforeach()
      target_link_libraries(korvane_${name} PRIVATE ${seen})
      target_compile_options(korvane_${name} PRIVATE ${options})
      target_precompile_headers(korvane_${name} REUSE_FROM korvane_test_pch)
    endif()
    target_link_libraries(${target} PRIVATE korvane_${name})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

function(korvane_speed_up_test_builds)
  if(NOT KORVANE_FAST_TEST_BUILD OR NOT KORVANE_BUILD_TESTS)
    return()
  endif()
  # Every unit that reads the header is compiled with the same options.
  set(options -fPIC)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(APPEND options ${KORVANE_TEST_OPTIMIZATION})
    # GCC 12's false bounds warnings on std::string code (see above) come
    # at -O1 too; only optimised test programs leave them out.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
       AND NOT KORVANE_TEST_OPTIMIZATION STREQUAL "-O0")
      list(APPEND options -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
    endif()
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
  target_compile_options(korvane_test_pch PRIVATE ${options})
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
    target_compile_options(${target} PRIVATE ${options})
    target_precompile_headers(${target} REUSE_FROM korvane_test_pch)
    korvane_share_test_main(${target} "${libraries}" "${options}")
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
