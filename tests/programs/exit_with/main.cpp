// A stand-in for the game executable: ends with the number it is asked for.
//
//   exit_with SWITCH
//
// looks SWITCH up in "exit_with.txt" in its own folder, a text of lines
// "SWITCH NUMBER" (for example "-GETMAJORVER 3") or "SWITCH hang" (sleep
// until killed), and exits with that number; a switch it does not find
// gives 255. Every start appends its arguments as one line to
// "exit_with.log" beside it, so tests can see what was started and in which
// order. Tests copy it under any name (game.exe) into an installation.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string FolderOf(const std::string& program) {
  std::size_t slash = program.find_last_of("/\\");
  return slash == std::string::npos ? std::string()
                                    : program.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = FolderOf(argc > 0 ? argv[0] : "");
  std::string wanted = argc > 1 ? argv[1] : "";
  {
    std::ofstream log(folder + "exit_with.log", std::ios::app);
    for (int i = 1; i < argc; ++i) log << (i > 1 ? " " : "") << argv[i];
    log << "\n";
  }
  std::ifstream table(folder + "exit_with.txt");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string name;
    std::string answer;
    if (!(words >> name >> answer) || name != wanted) continue;
    if (answer == "hang") {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return static_cast<int>(std::strtoul(answer.c_str(), nullptr, 10));
  }
  return 255;
}
