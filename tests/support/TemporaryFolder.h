// A folder of the running test's own under the system's temporary folder, for the files a test
// writes and the commands it runs there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TemporaryFolder {
public:
    // Whether the folder outlives a test that failed, for a look at what was written there.
    enum Cleanup { REMOVE_ALWAYS, KEEP_IF_FAILED };

    // "kinemora-<kind>-<process>-<test>": named for this process and the test, so that runs and
    // tests side by side never share one; made empty, whatever an earlier run left there.
    explicit TemporaryFolder(const std::string& kind, Cleanup cleanup = REMOVE_ALWAYS)
        : Path(std::filesystem::temp_directory_path() /
               ("kinemora-" + kind + "-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          KeepIfFailed(cleanup == KEEP_IF_FAILED)
    {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    // Removed with everything in it, unless kept for a test that failed.
    ~TemporaryFolder()
    {
        if (!(KeepIfFailed && ::testing::Test::HasFailure()))
            std::filesystem::remove_all(Path);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path operator/(const std::filesystem::path& name) const { return Path / name; }

    // Writes `bytes` to the file `name` in the folder, and gives its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path / name, std::ios::binary) << bytes;
        return (Path / name).string();
    }

    const std::filesystem::path Path;

private:
    const bool KeepIfFailed;
};
