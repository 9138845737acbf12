// Tests of the data-folder locator.
#include "data_folder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using korvane::platform::dataFolder;
using korvane::platform::findDataFolder;

fs::path path(const QTemporaryDir& dir) {
    // Converts the temporary folder to a filesystem path for findDataFolder.
    return fs::path(dir.path().toStdString());
}

// With both share/korvane beside bin and a source data folder present, the installed one is
// chosen; it is found through bin/.. and returned normalized.
TEST(DataFolder, InstalledFolderBesideTheExecutableComesFirst) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    fs::create_directories(path(root) / "bin");
    fs::create_directories(path(root) / "share" / "korvane");
    fs::create_directories(path(root) / "source" / "data");
    const auto found = findDataFolder(path(root) / "bin", path(root) / "source" / "data");
    ASSERT_TRUE(std::holds_alternative<fs::path>(found));
    EXPECT_EQ(std::get<fs::path>(found), (path(root) / "share" / "korvane").lexically_normal());
}

// build/gui has no share/korvane beside it, so the source data folder is returned.
TEST(DataFolder, SourceDataFolderWhenNotInstalled) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    fs::create_directories(path(root) / "build" / "gui");
    fs::create_directories(path(root) / "data");
    const auto found = findDataFolder(path(root) / "build" / "gui", path(root) / "data");
    ASSERT_TRUE(std::holds_alternative<fs::path>(found));
    EXPECT_EQ(std::get<fs::path>(found), path(root) / "data");
}

// When neither folder exists the result is a message, and it names both the installed path derived
// from bin and the source path.
TEST(DataFolder, MessageNamesBothFoldersWhenNeitherExists) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto found = findDataFolder(path(root) / "bin", path(root) / "nowhere");
    ASSERT_TRUE(std::holds_alternative<std::string>(found));
    const std::string& message = std::get<std::string>(found);
    EXPECT_NE(message.find((path(root) / "share" / "korvane").string()), std::string::npos);
    EXPECT_NE(message.find((path(root) / "nowhere").string()), std::string::npos);
}

// A test binary runs from the build tree, so the source tree's data folder
// with the shipped graphics is found.
TEST(DataFolder, FromTheBuildTreeIsTheSourceDataFolder) {
    // Without arguments the search starts from the running test binary, so this depends on the
    // build tree layout.
    const auto found = dataFolder();
    ASSERT_TRUE(std::holds_alternative<fs::path>(found));
    EXPECT_TRUE(fs::is_directory(std::get<fs::path>(found) / "help"));
    EXPECT_TRUE(fs::is_directory(std::get<fs::path>(found) / "graphics"));
}

}  // namespace
