// The shared test data folder (real games, the perft and EPD suites, the
// ECO rows) stands beside the project, outside the repository; a clone on
// its own has none. A test that reads it starts with
// SKIP_WITHOUT_SHARED_DATA(); (in the test body, or in its fixture's
// SetUp): without the folder the test is skipped with one line naming it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#define SKIP_WITHOUT_SHARED_DATA()                                                          \
    do {                                                                                    \
        if (!std::filesystem::is_directory(KORVANE_SHARED_DATA_FOLDER))                      \
            GTEST_SKIP() << "the shared test data folder " KORVANE_SHARED_DATA_FOLDER         \
                            " is missing";                                                  \
    } while (false)
