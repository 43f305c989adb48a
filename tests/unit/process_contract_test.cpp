// The process operations of the seam against the real backend of the build
// (natively, and under Wine for the Windows build), with the game stand-in
// tests/programs/exit_with as the child.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class ProcessContract : public ::testing::Test {
 protected:
  // Copies the stand-in into a folder whose name holds a blank.
  std::string AddProgram(const std::string& answers) {
    fs::path folder = fs::path(scratch_.Path()) / "with space";
    fs::create_directories(folder);
    fs::copy_file(EXIT_WITH_PATH, folder / "game.exe",
                  fs::copy_options::overwrite_existing);
    fs::permissions(folder / "game.exe", fs::perms::owner_all,
                    fs::perm_options::add);
    std::ofstream(folder / "exit_with.txt") << answers;
    return (folder / "game.exe").string();
  }
  platform::Handle Start(const std::string& program, const char* argument) {
    std::string command = "\"" + program + "\" " + argument;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    return os_.startProcess(line.data());
  }

  const platform::Ops& os_ = platform::NativeOps();
  ScratchFolder scratch_;
};

TEST_F(ProcessContract, QuotedProgramEndsWithTheAskedNumber) {
  std::string program = AddProgram("-GETMINORVER 42\n");
  platform::Handle child = Start(program, "-GETMINORVER");
  ASSERT_NE(child, platform::kInvalidHandle);
  // The wait sees the end and the code is the number asked for.
  EXPECT_EQ(os_.waitProcessOrMessage(child, 30000),
            platform::WaitResult::kEnded);
  std::uint32_t code = 0;
  ASSERT_TRUE(os_.processExitCode(child, &code));
  EXPECT_EQ(code, 42u);
  // The code can be read again after the end.
  ASSERT_TRUE(os_.processExitCode(child, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(os_.closeProcess(child));
  std::ifstream log(fs::path(program).parent_path() / "exit_with.log");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "-GETMINORVER");
}

TEST_F(ProcessContract, RunningChildIsStillActiveUntilTerminated) {
  platform::Handle child =
      Start(AddProgram("-GETBUILDVER hang\n"), "-GETBUILDVER");
  ASSERT_NE(child, platform::kInvalidHandle);
  std::uint32_t code = 0;
  // While it runs its code reads 259 and a short wait times out.
  ASSERT_TRUE(os_.processExitCode(child, &code));
  EXPECT_EQ(code, platform::kStillActive);
  EXPECT_EQ(os_.waitProcessOrMessage(child, 100),
            platform::WaitResult::kTimedOut);
  // Terminated, it has ended with the given code.
  EXPECT_TRUE(os_.terminateProcess(child, 7));
  EXPECT_EQ(os_.waitProcessOrMessage(child, 30000),
            platform::WaitResult::kEnded);
  ASSERT_TRUE(os_.processExitCode(child, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(os_.closeProcess(child));
}

TEST_F(ProcessContract, ProgramThatCannotBeStarted) {
  std::string notAProgram = scratch_.Path("text.exe");
  std::ofstream(notAProgram) << "not a program\n";
  // A missing file and a file that is no program both fail to start.
  EXPECT_EQ(Start(scratch_.Path("missing.exe"), "-GETMAJORVER"),
            platform::kInvalidHandle);
  EXPECT_EQ(Start(notAProgram, "-GETMAJORVER"), platform::kInvalidHandle);
}

}  // namespace
