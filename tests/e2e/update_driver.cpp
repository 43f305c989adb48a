// End-to-end driver for update.exe under Wine (or Windows): for each
// scenario it prepares an installation (game.inf written by GameInfo::Save),
// a patch folder holding update.exe and the registry value, starts
// update.exe, finds its message box, reads caption, text and icon, presses
// OK, and checks the exit code and the installation tree byte for byte.
//
// Usage: update_driver UPDATE_EXE WORK_FOLDER MARKER_FOLDER
// Paths may be given in Unix form (/tmp/x), which is read as Z:\tmp\x.
// For the German success box the driver asks for a screenshot: it creates
// MARKER_FOLDER\shot.request and waits (up to 20 s) for shot.done, which the
// wrapper script writes after taking the picture.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gameinfo/game_info.h"
#include "platform/platform.h"
#include "update/message_catalogue.h"

namespace {

// File size of game.exe that validation is expected to accept; the bad-installation row writes
// 1000 bytes instead, and the patch's game.exe uses this size too.
constexpr DWORD kAcceptedGameSize = 2703360;  // a known game.exe
// Same key the updater reads, defined again here; if the two differ the scenarios set a value the
// updater never sees.
constexpr const char* kInstallKey = "SOFTWARE\\Quorvath Software\\Brenvick 1.0";

// Counts failed checks across all scenarios; main prints it and turns it into the exit status.
int g_failures = 0;

// Reports and keeps going, so one run lists every mismatch; stdout is flushed at once while
// update.exe runs.
void Fail(const std::string& scenario, const std::string& what) {
  std::printf("FAIL [%s]: %s\n", scenario.c_str(), what.c_str());
  std::fflush(stdout);
  ++g_failures;
}

std::string WindowsPath(const char* path) {
  std::string result = path;
  if (!result.empty() && result[0] == '/') result = "Z:" + result;
  for (char& c : result)
    if (c == '/') c = '\\';
  while (result.size() > 3 && result.back() == '\\') result.pop_back();
  return result;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

// Creates or truncates the file without sharing; true only when every byte was written.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                      &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// Reads the file in 64 KiB chunks until ReadFile fails or returns no bytes; a file that cannot be
// opened reads as "<unreadable>".
std::string ReadBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// Removes a folder with everything in it (read-only files included).
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(Join(folder, "*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = entry.cFileName;
      // Inside do-while, continue jumps to the FindNextFileA condition, so skipping . and .. still
      // advances the search.
      if (name == "." || name == "..") continue;
      std::string path = Join(folder, name);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // The read-only attribute is cleared first because DeleteFileA refuses read-only files,
        // and the read-only row leaves one in the installation.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  // The folder goes last, once empty; failures are ignored, so a folder that does not exist yet is
  // not an error.
  RemoveDirectoryA(folder.c_str());
}

using Tree = std::map<std::string, std::string>;  // relative path -> bytes

// Adds every file below `folder`, keyed by its path from the top call, so Data\x.dat keys as
// "Data\x.dat"; folders get no entry, so an empty folder leaves no trace.
void ReadTree(const std::string& folder, const std::string& prefix,
              Tree* tree) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(Join(folder, "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ReadTree(Join(folder, name), prefix + name + "\\", tree);
    } else {
      (*tree)[prefix + name] = ReadBytes(Join(folder, name));
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

// How the scenario leaves the registry value InstallPath (32-bit view).
enum class Registry {
  kPath,     // the installation folder, REG_SZ
  kNone,     // no value
  kTooLong,  // the folder padded with backslashes to 300 bytes
  kNumber,   // REG_DWORD
};

// Sets InstallPath as a row asks, in the 32-bit view, creating the key when missing; true when the
// write or delete succeeded.
bool SetInstallPath(Registry form, const std::string& install) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG status = ERROR_SUCCESS;
  std::string text = install;
  // Padding to 300 characters makes the stored data, with its terminator, 301 bytes, beyond the
  // updater's 256-byte buffer, so the row expects no installation.
  if (form == Registry::kTooLong && text.size() < 300)
    text.append(300 - text.size(), '\\');
  DWORD number = 7;
  switch (form) {
    case Registry::kPath:
    case Registry::kTooLong:
      status = RegSetValueExA(key, "InstallPath", 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
      break;
    case Registry::kNumber:
      status =
          RegSetValueExA(key, "InstallPath", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&number), sizeof number);
      break;
    case Registry::kNone:
      status = RegDeleteValueA(key, "InstallPath");
      // An absent value is already the wanted state, so the kNone rows and the cleanup in main
      // succeed on a fresh registry.
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
      break;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The seam's key deletion on the real registry: a key made in the 32-bit
// view below SOFTWARE is gone from that view afterwards.
void CheckRegistryDeleteKey() {
  const char* kVersionKey = "SOFTWARE\\Quorvath Software\\Brenvick 0.9";
  HKEY created = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVersionKey, 0, nullptr, 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &created,
                      nullptr) != ERROR_SUCCESS) {
    Fail("registry delete", "test key not created");
    return;
  }
  RegCloseKey(created);
  // Deletion goes through the updater's platform seam, while creation and the final check use
  // plain Win32 calls.
  const platform::Ops& os = platform::NativeOps();
  platform::RegistryKey software = 0;
  if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, "SOFTWARE",
                         platform::RegistryAccess::kModifyKeys,
                         &software) != platform::kRegistrySuccess) {
    Fail("registry delete", "SOFTWARE not opened");
    return;
  }
  long status =
      os.registryDeleteKey(software, "Quorvath Software\\Brenvick 0.9");
  os.registryCloseKey(software);
  if (status != platform::kRegistrySuccess)
    Fail("registry delete", "status " + std::to_string(status));
  HKEY reopened = nullptr;
  // Opening it again in the 32-bit view must fail; success means the key survived in the view the
  // updater uses.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVersionKey, 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                    &reopened) == ERROR_SUCCESS) {
    RegCloseKey(reopened);
    Fail("registry delete", "the key is still there");
  }
}

// ---- the message box of another process
// --------------------------------------

struct BoxSearch {
  DWORD processId;
  HWND box;
};

// EnumWindows callback: takes the first visible window of the process with the dialog class
// "#32770" of message boxes, then ends the enumeration by returning FALSE.
BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  BoxSearch* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  if (owner == search->processId && std::strcmp(className, "#32770") == 0 &&
      IsWindowVisible(window)) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

// EnumChildWindows callback: stores the first Static child of type SS_ICON, the control that draws
// the icon, and stops.
BOOL CALLBACK FindIconControl(HWND child, LPARAM parameter) {
  char className[64] = "";
  GetClassNameA(child, className, sizeof className);
  LONG style = GetWindowLongA(child, GWL_STYLE);
  if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HWND*>(parameter) = child;
    return FALSE;
  }
  return TRUE;
}

// 0x30 (warning) or 0x40 (information) by the icon the box shows on the
// screen: the warning icon is a yellow triangle, the information icon a blue
// disc. Icon handles belong to the process that loaded them, so the pixels
// are read from the screen instead. 0 when no icon is shown.
UINT IconType(HWND box) {
  HWND control = nullptr;
  EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
  if (!control || !IsWindowVisible(control)) return 0;
  RECT area;
  GetWindowRect(control, &area);
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return 0;
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  // 32-bit BI_RGB pixels take 4 bytes with no row padding, so the loop below walks width * height
  // pixels as one run.
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP image =
      CreateDIBSection(memory, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, image);
  // Copies what the screen shows at the icon's place, so the box must be painted and uncovered;
  // the caller waits 300 ms before asking.
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  GdiFlush();
  int yellow = 0;
  int blue = 0;
  const unsigned char* p = static_cast<const unsigned char*>(pixels);
  for (int i = 0; i < width * height; ++i, p += 4) {
    int b = p[0], g = p[1], r = p[2];
    // Yellow needs strong red and green with little blue; blue needs strong blue above green with
    // little red. A pixel may count as neither.
    if (r > 180 && g > 140 && b < 110) ++yellow;
    if (b > 140 && r < 120 && b > g) ++blue;
  }
  SelectObject(memory, old);
  DeleteObject(image);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  std::printf("  icon pixels: %d yellow, %d blue\n", yellow, blue);
  // A colour wins with more than 20 pixels and a majority; 0xFF, decided by neither, matches no
  // expected type.
  if (yellow > 20 && yellow > blue) return 0x30;
  if (blue > 20 && blue > yellow) return 0x40;
  return 0xFF;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Asks the wrapper script for a screenshot and waits until it is taken.
void RequestScreenshot(const std::string& markerFolder,
                       const std::string& scenario) {
  std::string request = Join(markerFolder, "shot.request");
  std::string done = Join(markerFolder, "shot.done");
  // A shot.done left from an earlier request is removed first, or the wait below would end at
  // once.
  DeleteFileA(done.c_str());
  WriteBytes(request, scenario);
  for (int i = 0; i < 200 && !Exists(done); ++i) Sleep(100);
  if (!Exists(done)) Fail(scenario, "no screenshot was taken");
  DeleteFileA(request.c_str());
}

// ---- scenarios
// ---------------------------------------------------------------

enum class Patch { kNothing, kGameAndData, kBadInstallation };

// One row of the table in main: how the installation, registry and patch folder are set up, then
// the box and installation tree the run must give.
struct Scenario {
  const char* name;
  Registry registry;
  // Whether the installation gets a game.inf; the row without one expects no installation.
  bool gameInf;
  std::uint16_t language;
  Patch patch;
  bool gameWindow;      // a window of the game's class exists
  bool readOnlyTarget;  // Data\x.dat of the installation is read-only
  bool heldTarget;      // Data\x.dat is held open without sharing
  bool screenshot;
  // Expected:
  std::uint32_t messageId;  // base identifier
  // Language of the expected text; 0 for English, as in the language 7 row and the rows whose run
  // never loads game.inf.
  std::uint16_t messageLanguage;
  const char* caption;
  UINT icon;
  // True when the expected tree is the old installation overlaid with every patch file except the
  // updater.
  bool changes;  // the installation receives the patch
  // The updater's name in the patch folder (a browser may have renamed it).
  const char* updaterName = "update.exe";
  // The registry names the patch folder itself as the installation.
  bool installIsPatch = false;
};

// Written into game.inf and used for the game window of the game-running row, so the updater's
// window search has a class to match.
const char kGameClass[] = "BrenvickMainWindow";

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

// Takes the expected box text from the driver's catalogue, copied at once since the next lookup
// overwrites the shared buffer; in the success text the first %d becomes `count`.
std::string ExpectedText(const Scenario& s, int count) {
  const char* text = LoadMessageInLanguage(s.messageId, s.messageLanguage);
  if (!text) return "<no text in the catalogue>";
  std::string result = text;
  if (s.messageId == IDS_FILES_REPLACED) {
    std::size_t at = result.find("%d");
    if (at != std::string::npos) result.replace(at, 2, std::to_string(count));
  }
  return result;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Rebuilds the scenario tree, records the expected trees, starts update.exe with the scenario root
// as working folder, checks and closes its box, then compares both trees.
void RunScenario(const Scenario& s, const std::string& updateExe,
                 const std::string& work, const std::string& markerFolder) {
  std::printf("scenario: %s\n", s.name);
  std::fflush(stdout);
  std::string root = Join(work, "scenario");
  std::string install = Join(root, "Brenvick");
  std::string patch = Join(root, "Patch");
  RemoveTree(root);
  CreateDirectoryA(work.c_str(), nullptr);
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA(install.c_str(), nullptr);
  CreateDirectoryA(Join(install, "Data").c_str(), nullptr);
  CreateDirectoryA(patch.c_str(), nullptr);

  // The installation.
  if (s.gameInf) {
    GameInfo info;
    // The header gets its size, game executable, window class and language; AllocateTables(0, 0)
    // has to succeed before Save writes game.inf into the installation.
    info._gameInfo.dwSize = kGameInfoHeaderSize;
    std::strcpy(info._gameInfo.szGameExe, "game.exe");
    std::strcpy(info._gameInfo.szGameClass, kGameClass);
    info._gameInfo.wLanguage = s.language;
    if (!info.AllocateTables(0, 0) || !info.Save(install.c_str()))
      Fail(s.name, "game.inf not written");
  }
  // A 1000-byte game.exe is not the accepted size, so validation refuses the installation in the
  // bad-installation row.
  DWORD installGameSize =
      s.patch == Patch::kBadInstallation ? 1000 : kAcceptedGameSize;
  WriteBytes(Join(install, "game.exe"), std::string(installGameSize, 'o'));
  WriteBytes(Join(install, "Data\\x.dat"), "old data");
  if (s.readOnlyTarget)
    SetFileAttributesA(Join(install, "Data\\x.dat").c_str(),
                       FILE_ATTRIBUTE_READONLY);

  // The patch folder.
  if (!CopyFileA(updateExe.c_str(), Join(patch, s.updaterName).c_str(), FALSE))
    Fail(s.name, "update.exe not copied into the patch folder");
  // Three patch files besides the updater, game.exe, Data\x.dat and Data\y.dat; the success text
  // expects this count because the updater is never copied.
  int patchFiles = 0;
  if (s.patch != Patch::kNothing) {
    CreateDirectoryA(Join(patch, "Data").c_str(), nullptr);
    WriteBytes(Join(patch, "game.exe"), std::string(kAcceptedGameSize, 'n'));
    WriteBytes(Join(patch, "Data\\x.dat"), "new data");
    WriteBytes(Join(patch, "Data\\y.dat"), "another new file");
    patchFiles = 3;
  }

  if (s.installIsPatch) {
    // An installation's game.inf and game.exe in the patch folder, so that
    // the run gets as far as the copy.
    if (!CopyFileA(Join(install, "game.inf").c_str(),
                   Join(patch, "game.inf").c_str(), FALSE))
      Fail(s.name, "game.inf not copied into the patch folder");
  }
  // Read after a copied game.inf is in place, so the run must leave even a patch folder named as
  // the installation unchanged.
  Tree patchBefore;
  ReadTree(patch, "", &patchBefore);
  if (!SetInstallPath(s.registry, s.installIsPatch ? patch : install))
    Fail(s.name, "registry value not set");

  Tree before;
  ReadTree(install, "", &before);
  // Starts from the installation as it is; with `changes`, each patch file overwrites or adds its
  // relative path, the updater excepted by a case-blind name match.
  Tree expected = before;
  if (s.changes) {
    Tree patchTree;
    ReadTree(patch, "", &patchTree);
    for (const auto& file : patchTree)
      if (lstrcmpiA(file.first.c_str(), s.updaterName) != 0)
        expected[file.first] = file.second;
  }

  HWND gameWindow = nullptr;
  if (s.gameWindow) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = GameWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kGameClass;
    RegisterClassA(&windowClass);
    // The window is created but never shown, and the game-running row still expects its box.
    gameWindow = CreateWindowA(kGameClass, "Brenvick", WS_OVERLAPPEDWINDOW, 0,
                               0, 200, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!gameWindow) Fail(s.name, "game window not created");
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  if (s.heldTarget) {
    // Share mode 0 keeps any other open of x.dat failing while this handle lives; the row expects
    // nothing copied and an unchanged installation.
    held = CreateFileA(Join(install, "Data\\x.dat").c_str(), GENERIC_READ, 0,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) Fail(s.name, "target not held open");
  }

  // Run update.exe from its patch folder.
  std::string program = Join(patch, s.updaterName);
  // The program is quoted in the command line so a path with spaces, as in "update (1).exe", stays
  // one argument.
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The working folder is the scenario root, not the patch folder, so the updater has to find its
  // patch folder by its own path.
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                      0, nullptr, root.c_str(), &startup, &process)) {
    Fail(s.name, "update.exe did not start");
    return;
  }
  BoxSearch search = {process.dwProcessId, nullptr};
  // Up to 600 passes of at most 100 ms each, about a minute; the search also ends when update.exe
  // exits without a box.
  for (int i = 0; i < 600 && !search.box; ++i) {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box) break;
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  if (!search.box) {
    Fail(s.name, "no message box appeared");
    TerminateProcess(process.hProcess, 1);
  } else {
    Sleep(300);  // let the box finish painting
    char caption[256] = "";
    GetWindowTextA(search.box, caption, sizeof caption);
    std::vector<char> text(8192);
    // Reads the child with identifier 0xFFFF, the one message boxes give their text; 8192 bytes
    // leave room for any catalogue text.
    GetDlgItemTextA(search.box, 0xFFFF, text.data(),
                    static_cast<int>(text.size()));
    UINT icon = IconType(search.box);
    std::string expectedText = ExpectedText(s, patchFiles);
    if (caption != std::string(s.caption))
      Fail(s.name, std::string("caption \"") + caption + "\"");
    if (text.data() != expectedText)
      Fail(s.name, "text \"" + Printable(text.data()) + "\", expected \"" +
                       Printable(expectedText) + "\"");
    if (icon != s.icon) Fail(s.name, "icon type " + std::to_string(icon));
    if (s.screenshot) RequestScreenshot(markerFolder, s.name);
    // Press OK.
    PostMessageA(search.box, WM_COMMAND, IDOK, 0);
  }
  // A run still going after 60 s is terminated and reported; the exit code is then checked as
  // well.
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    Fail(s.name, "update.exe did not end");
    TerminateProcess(process.hProcess, 1);
  }
  // Starts at 1 so a failed GetExitCodeProcess counts as a failure.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  if (exitCode != 0) Fail(s.name, "exit code " + std::to_string(exitCode));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  if (gameWindow) DestroyWindow(gameWindow);

  Tree patchAfter;
  ReadTree(patch, "", &patchAfter);
  // The patch folder must stay byte for byte as it was, updater included.
  if (patchAfter != patchBefore) Fail(s.name, "the patch folder changed");
  Tree after;
  ReadTree(install, "", &after);
  if (after != expected) {
    Fail(s.name, "installation tree differs");
    for (const auto& file : after)
      if (expected.find(file.first) == expected.end() ||
          expected[file.first] != file.second)
        std::printf("  unexpected or changed: %s\n", file.first.c_str());
    for (const auto& file : expected)
      if (after.find(file.first) == after.end())
        std::printf("  missing: %s\n", file.first.c_str());
  }
}

}  // namespace

// Runs every row in order, then removes the scenario tree and InstallPath and checks key deletion;
// exits 0 with no failure, 1 otherwise, 2 on a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: update_driver UPDATE_EXE WORK MARKERS\n");
    return 2;
  }
  std::string updateExe = WindowsPath(argv[1]);
  std::string work = WindowsPath(argv[2]);
  std::string markers = WindowsPath(argv[3]);
  // The expected texts come from the catalogue linked into this driver.
  g_hInstance = nullptr;

  const UINT kWarn = MB_ICONWARNING;
  const UINT kInfo = MB_ICONINFORMATION;
  // The last two rows also set the defaulted trailing fields: a renamed updater, and the registry
  // naming the patch folder as the installation.
  const Scenario kScenarios[] = {
      // name, registry form, game.inf, language, patch, window, read-only,
      // held,
      // screenshot; message, language, caption, icon, changes
      {"files replaced, German", Registry::kPath, true, 1, Patch::kGameAndData,
       false, false, false, true, IDS_FILES_REPLACED, 1, "Info", kInfo, true},
      {"files replaced, English", Registry::kPath, true, 0, Patch::kGameAndData,
       false, false, false, false, IDS_FILES_REPLACED, 0, "Info", kInfo, true},
      {"files replaced, French, over a read-only target", Registry::kPath, true,
       2, Patch::kGameAndData, false, true, false, false, IDS_FILES_REPLACED, 2,
       "Info", kInfo, true},
      {"no registry value", Registry::kNone, true, 1, Patch::kGameAndData,
       false, false, false, false, IDS_NO_INSTALLATION, 0, "Error", kWarn,
       false},
      {"no game.inf", Registry::kPath, false, 0, Patch::kGameAndData, false,
       false, false, false, IDS_NO_INSTALLATION, 0, "Error", kWarn, false},
      {"game running, German", Registry::kPath, true, 1, Patch::kGameAndData,
       true, false, false, false, IDS_GAME_RUNNING, 1, "Error", kWarn, false},
      {"bad installation, French", Registry::kPath, true, 2,
       Patch::kBadInstallation, false, false, false, false,
       IDS_BAD_INSTALLATION, 2, "Error", kWarn, false},
      {"nothing to copy, language 7 gives English", Registry::kPath, true, 7,
       Patch::kNothing, false, false, false, false, IDS_NOTHING_COPIED, 0,
       "Error", kWarn, false},
      {"target held open without sharing: nothing copied", Registry::kPath,
       true, 0, Patch::kGameAndData, false, false, true, false,
       IDS_NOTHING_COPIED, 0, "Error", kWarn, false},
      {"InstallPath longer than 256 bytes", Registry::kTooLong, true, 1,
       Patch::kGameAndData, false, false, false, false, IDS_NO_INSTALLATION, 0,
       "Error", kWarn, false},
      {"InstallPath not text", Registry::kNumber, true, 1, Patch::kGameAndData,
       false, false, false, false, IDS_NO_INSTALLATION, 0, "Error", kWarn,
       false},
      {"updater renamed by a browser is not copied in", Registry::kPath, true,
       0, Patch::kGameAndData, false, false, false, false, IDS_FILES_REPLACED,
       0, "Info", kInfo, true, "update (1).exe"},
      {"registry names the patch folder: nothing copied", Registry::kPath, true,
       0, Patch::kGameAndData, false, false, false, false, IDS_NOTHING_COPIED,
       0, "Error", kWarn, false, "update.exe", true},
  };
  for (const Scenario& scenario : kScenarios)
    RunScenario(scenario, updateExe, work, markers);
  RemoveTree(Join(work, "scenario"));
  // Removes the value; the key itself stays.
  SetInstallPath(Registry::kNone, std::string());
  CheckRegistryDeleteKey();
  std::printf("%d failure(s)\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
