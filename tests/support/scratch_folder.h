// A folder of its own for one test, under the system's temporary folder,
// removed with everything in it when the test ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder() {
    // Shared by every instance in the process, so two folders made at the same clock tick still
    // get different names.
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    // The name is the clock tick plus the counter; create_directory returns false when the name is
    // already taken, so a clash moves on to the next counter value, for up to 100 tries, and path_
    // keeps the last name tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path(error) /
              ("gameinfo-test-" + std::to_string(stamp) + "-" +
               std::to_string(counter++));
      if (std::filesystem::create_directory(path_, error)) break;
    }
  }
  ~ScratchFolder() {
    std::error_code error;
    // The error_code overload reports failure instead of throwing from the destructor; whatever
    // cannot be removed stays behind.
    std::filesystem::remove_all(path_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder as the core expects it: no trailing separator.
  std::string Path() const { return path_.string(); }
  // A file or folder inside it.
  std::string Path(const std::string& name) const {
    return (path_ / name).string();
  }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // trunc drops any earlier content, and binary writes the bytes unchanged.
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    // Reads to end of file; a missing file gives an empty vector, just as an empty file does.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const {
    std::error_code error;
    return std::filesystem::exists(path_ / name, error);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code error;
    // Lists only this folder's own entries, not those of subfolders; if the folder cannot be
    // opened, the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(path_, error))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};
