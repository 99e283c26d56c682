// A folder of a test's own under the test temporary folder, made fresh and removed with all it
// holds at the end.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class ScratchFolder {
public:
    // Makes a new folder named prefix and six random characters; path stays empty if none could
    // be made.
    explicit ScratchFolder(const std::string& prefix = "vantrel_test_")
    {
        std::string name = ::testing::TempDir() + prefix + "XXXXXX";
        if (mkdtemp(name.data()) != nullptr) path = name;
    }

    // Removes the folder and everything in it, opening up first any folder a test shut.
    ~ScratchFolder()
    {
        if (path.empty()) return;
        openUp(path);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The names in the folder, sorted, without "." and "..".
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path path;

private:
    // Gives the owner every right on folder and the folders below it (never through a link).
    static void openUp(const std::filesystem::path& folder)
    {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) openUp(entry.path());
    }
};
