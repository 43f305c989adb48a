// Runs every question of the corpus against two definition-file readers and
// reports each answer that differs. Built for Windows, where the first
// reader is the system's GetPrivateProfileStringA/GetPrivateProfileIntA
// (under Wine in CI) and the second is our POSIX reader compiled in beside
// it. `--dump` prints every answer of the system's reader instead.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus.h"
#include "platform/platform.h"
#include "platform/posix/profile_file.h"

namespace {

std::string Escape(const char* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c >= 127 || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One text answer: the count returned and the text up to its NUL.
std::string TextAnswer(bool ours, const char* section, const char* key,
                       const char* defaultText, unsigned size,
                       const char* file) {
  char buffer[2048];
  std::memset(buffer, '#', sizeof buffer);
  std::uint32_t count =
      ours ? platform::posix::ReadProfileString(section, key, defaultText,
                                                buffer, size, file)
           : platform::NativeOps().profileString(section, key, defaultText,
                                                 buffer, size, file);
  std::size_t length = strnlen(buffer, size);
  return std::to_string(count) + " \"" + Escape(buffer, length) + "\"" +
         (length == size ? " (no NUL)" : "");
}

std::string IntAnswer(bool ours, const char* section, const char* key,
                      int defaultValue, const char* file) {
  std::uint32_t value =
      ours ? platform::posix::ReadProfileInt(section, key, defaultValue, file)
           : platform::NativeOps().profileInt(section, key, defaultValue, file);
  return std::to_string(value);
}

struct Tally {
  bool dump;
  unsigned questions = 0;
  unsigned differences = 0;

  // Prints the system's answer (dump) or compares it with ours.
  void Check(const std::string& label, const std::string& system,
             const std::string& ours) {
    ++questions;
    if (dump) {
      std::printf("%s => %s\n", label.c_str(), system.c_str());
    } else if (ours != system) {
      ++differences;
      std::printf("DIFFERS %s: system %s, ours %s\n", label.c_str(),
                  system.c_str(), ours.c_str());
    }
  }
};

// Asks one section and key of one file every question of the corpus.
void AskAll(Tally& tally, const char* fileName, const std::string& path,
            const char* section, const char* key) {
  std::string where = std::string(fileName) + " [" +
                      Escape(section, std::strlen(section)) + "] " +
                      Escape(key, std::strlen(key));
  auto text = [&](const char* defaultText, unsigned size) {
    std::string label = where + " text size " + std::to_string(size) +
                        " default \"" + defaultText + "\"";
    std::string system =
        TextAnswer(false, section, key, defaultText, size, path.c_str());
    std::string ours = tally.dump ? system
                                  : TextAnswer(true, section, key, defaultText,
                                               size, path.c_str());
    tally.Check(label, system, ours);
  };
  for (unsigned size : corpus::kSizes) text("", size);
  text(corpus::kOtherDefault, 1024);
  for (int defaultValue : corpus::kIntDefaults) {
    std::string label = where + " int default " + std::to_string(defaultValue);
    std::string system =
        IntAnswer(false, section, key, defaultValue, path.c_str());
    std::string ours =
        tally.dump ? system
                   : IntAnswer(true, section, key, defaultValue, path.c_str());
    tally.Check(label, system, ours);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Tally tally;
  tally.dump = argc > 1 && std::strcmp(argv[1], "--dump") == 0;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "profile_likeness";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);

  for (const corpus::File& file : corpus::kFiles) {
    // The system's functions need a full path: a bare name is looked up in
    // the Windows folder.
    std::string path = (folder / (std::string(file.name) + ".ini")).string();
    {
      std::ofstream out(path, std::ios::binary);
      out.write(file.text, static_cast<std::streamsize>(file.length));
    }
    for (const char* section : corpus::kSections) {
      for (const char* key : corpus::kKeys) {
        AskAll(tally, file.name, path, section, key);
      }
    }
    for (const char* section : corpus::kOtherSections) {
      for (const char* key : corpus::kShortKeys) {
        AskAll(tally, file.name, path, section, key);
      }
    }
  }
  std::filesystem::remove_all(folder, ignored);
  std::printf("%u questions, %u answers differ\n", tally.questions,
              tally.differences);
  return tally.differences == 0 && tally.questions > 0 ? 0 : 1;
}
