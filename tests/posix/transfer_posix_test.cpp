// The copy against what only POSIX file systems hold: pipes, and symbolic
// links planted where the copy creates its own entries or walks. A process
// that runs the copy with raised rights must never write through them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "transfer/journal.h"
#include "transfer/transfer.h"
#include "unit/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class TransferPosixTest : public ::testing::Test {
 protected:
  // A pipe that nobody writes to would block a reader forever; the alarm
  // turns such a hang into a failed test.
  void SetUp() override { alarm(60); }
  void TearDown() override { alarm(0); }

  std::string At(const std::string& relative) const {
    return scratch.Path(relative);
  }
  void Write(const std::string& relative, const std::string& content) {
    fs::path path = At(relative);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(At(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Pipe(const std::string& relative) {
    fs::create_directories(fs::path(At(relative)).parent_path());
    ASSERT_EQ(mkfifo(At(relative).c_str(), 0600), 0);
  }
  void Link(const std::string& relative, const std::string& target) {
    fs::create_directories(fs::path(At(relative)).parent_path());
    fs::remove(At(relative));
    fs::create_symlink(target, At(relative));
  }
  bool IsLink(const std::string& relative) const {
    return fs::is_symlink(fs::symlink_status(At(relative)));
  }
  std::uint32_t Copy() {
    return CopyTree(At("patch").c_str(), At("install").c_str(), "*.*");
  }

  ScratchFolder scratch;
};

TEST_F(TransferPosixTest, PipeInThePatchFailsTheCopyWithoutWaiting) {
  Write("patch/a.dat", "new a");
  Pipe("patch/Maps/pipe");
  Write("install/a.dat", "old a");
  // Refused at once: nothing copied, nothing of the copy's own left.
  EXPECT_EQ(Copy(), 0u);
  EXPECT_EQ(Read("install/a.dat"), "old a");
  EXPECT_FALSE(fs::exists(At("install/.update-journal")));
  EXPECT_FALSE(fs::exists(At("install/.update-work")));
}

TEST_F(TransferPosixTest, PipeInTheInstallationIsNeverOpened) {
  Pipe("install/x.dat");
  const platform::Ops& os = platform::Current();
  // No kind of open waits on it, and none takes it for a file.
  for (platform::OpenMode mode :
       {platform::OpenMode::kReadExclusive, platform::OpenMode::kReadShared,
        platform::OpenMode::kQueryExclusive, platform::OpenMode::kWriteCreate,
        platform::OpenMode::kWriteNew,
        platform::OpenMode::kReadWriteExisting}) {
    platform::Handle file = os.openFile(At("install/x.dat").c_str(), mode);
    EXPECT_EQ(file, platform::kInvalidHandle) << static_cast<int>(mode);
    if (file != platform::kInvalidHandle) os.closeFile(file);
  }
  std::uint64_t size = 0;
  EXPECT_FALSE(os.sharedFileSize(At("install/x.dat").c_str(), &size));
  // A patch file over it replaces it by renaming, which never opens it.
  Write("patch/x.dat", "new x");
  EXPECT_EQ(Copy(), 1u);
  EXPECT_EQ(Read("install/x.dat"), "new x");
}

// Where a link is planted, and what the copy must make of it.
struct PlantedCase {
  const char* what;
  const char* at;  // relative to the scratch folder
  bool toFolder;   // the link leads to the outside folder (else its file)
  std::uint32_t count;
};

class PlantedLinkTest : public TransferPosixTest,
                        public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLinkTest, NothingIsWrittenOutsideTheInstallation) {
  const PlantedCase& c = GetParam();
  Write("patch/Maps/harbour.map", "new map");
  Write("install/Maps/harbour.map", "old map");
  Write("outside/harbour.map", "outside");
  Link(c.at, c.toFolder ? At("outside") : At("outside/harbour.map"));
  // The copy goes ahead or refuses as the case says, and the outside is as
  // it was either way.
  EXPECT_EQ(Copy(), c.count) << c.what;
  EXPECT_EQ(Read("outside/harbour.map"), "outside") << c.what;
  EXPECT_EQ(fs::directory_iterator(At("outside"))->path().filename(),
            "harbour.map")
      << c.what;
  EXPECT_EQ(std::distance(fs::directory_iterator(At("outside")), {}), 1)
      << c.what;
  if (c.count > 0) {
    EXPECT_FALSE(IsLink("install/Maps/harbour.map")) << c.what;
    EXPECT_EQ(Read("install/Maps/harbour.map"), "new map") << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(PlantedCase{"at the work folder's name",
                                  "install/.update-work", true, 0},
                      PlantedCase{"at the journal's name",
                                  "install/.update-journal", false, 0},
                      PlantedCase{"at a name the copy once staged under",
                                  "install/Maps/.harbour.map.update-new", false,
                                  1},
                      PlantedCase{"in place of the target file itself",
                                  "install/Maps/harbour.map", false, 1}));

TEST_F(TransferPosixTest, InstallationFolderThatIsALinkIsNotWalkedThrough) {
  Write("patch/Maps/harbour.map", "new map");
  Write("outside/harbour.map", "outside");
  fs::create_directories(At("install"));
  Link("install/Maps", At("outside"));
  // The copy refuses rather than write into the folder the link leads to.
  EXPECT_EQ(Copy(), 0u);
  EXPECT_EQ(Read("outside/harbour.map"), "outside");
}

TEST_F(TransferPosixTest, StrayLinkAtTheWorkFolderIsRemovedByRecovery) {
  Write("patch/a.dat", "new a");
  Write("install/a.dat", "old a");
  fs::create_directories(At("outside"));
  Link("install/.update-work", At("outside"));
  EXPECT_EQ(Copy(), 0u);
  // Without a journal the link is no work folder of a run: recovery removes
  // the link itself, and the next copy goes ahead.
  EXPECT_EQ(RecoverInterruptedUpdate(At("install").c_str()),
            RecoveryResult::kClean);
  EXPECT_FALSE(IsLink("install/.update-work"));
  EXPECT_TRUE(fs::exists(At("outside")));
  EXPECT_EQ(Copy(), 1u);
  EXPECT_EQ(Read("install/a.dat"), "new a");
}

TEST_F(TransferPosixTest, JournalLinkIsNeitherFollowedNorRemoved) {
  Write("outside/secret", "outside");
  fs::create_directories(At("install"));
  Link("install/.update-journal", At("outside/secret"));
  // Left for a person; the file it leads to is not read into a plan, nor
  // written, nor truncated.
  EXPECT_EQ(RecoverInterruptedUpdate(At("install").c_str()),
            RecoveryResult::kFailed);
  EXPECT_TRUE(IsLink("install/.update-journal"));
  EXPECT_EQ(Read("outside/secret"), "outside");
}

TEST_F(TransferPosixTest, RecoveryDoesNotRestoreThroughALinkedFolder) {
  // A journal that checks out, with its backup in the work folder, and the
  // target's folder swapped for a link since: restoring would write the
  // backup outside.
  transfer::Plan plan;
  plan.entries.push_back(
      {transfer::EntryKind::kReplace, 0, "Maps\\harbour.map"});
  Write("install/.update-journal", transfer::PlanText(plan) + "COMMIT\n");
  Write("install/.update-work/0.old", "backup");
  Write("outside/harbour.map", "outside");
  Link("install/Maps", At("outside"));
  EXPECT_EQ(RecoverInterruptedUpdate(At("install").c_str()),
            RecoveryResult::kFailed);
  EXPECT_EQ(Read("outside/harbour.map"), "outside");
  EXPECT_EQ(Read("install/.update-work/0.old"), "backup");
}

}  // namespace
