/*
 * Writes and reads back the copy's journal. PlanText turns a plan into a header, one kind-and-path
 * line per entry and a closing PLAN line that carries the entry count and a checksum of every byte
 * before it. ParseJournal checks that text again and sums up the COMMIT, DONE and UNDO records
 * that follow it as one JournalState. Every recorded path must pass IsInstallationPath.
 */
#include "transfer/journal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace transfer {

const char kCommitRecord[] = "COMMIT\n";
const char kDoneRecord[] = "DONE\n";
const char kUndoRecord[] = "UNDO\n";

namespace {

const char kJournalHeader[] = "UPDATE-JOURNAL 2";

// FNV-1a, 64 bits: enough to tell a journal that was cut, mixed up or
// edited by hand from the one that was written.
std::uint64_t Checksum(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Writing and checking both build the line here, so ParseJournal compares whole strings: "PLAN 3 "
// with uppercase or unpadded hex digits fails.
std::string PlanLine(std::size_t count, std::uint64_t checksum) {
  char line[64];
  std::snprintf(line, sizeof(line), "PLAN %zu %016llx\n", count,
                static_cast<unsigned long long>(checksum));
  return line;
}

// These are the EntryKind letters, so ParseJournal's cast always yields a listed kind.
bool IsKind(char c) { return c == 'D' || c == 'R' || c == 'O' || c == 'N'; }

}  // namespace

bool IsInstallationPath(const std::string& path) {
  if (path.empty()) return false;
  // This is true at the start and after each '\', so "\a", "a\\b" and "a\" all fail.
  bool componentStart = true;
  for (char c : path) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      if (componentStart) return false;  // empty component
      componentStart = true;
      continue;
    }
    // "." and ".." (and every dot name, which the copy never writes).
    if (componentStart && c == '.') return false;
    if (byte < 0x20 || c == '/') return false;
    componentStart = false;
  }
  return !componentStart;
}

std::string PlanText(const Plan& plan) {
  std::string text = kJournalHeader;
  text += '\n';
  for (const PlanEntry& entry : plan.entries) {
    text += static_cast<char>(entry.kind);
    text += ' ';
    text += entry.path;
    text += '\n';
  }
  // The sum covers the header and entry lines only, which is exactly text[0, lineStart) when
  // ParseJournal reaches this line.
  text += PlanLine(plan.entries.size(), Checksum(text.data(), text.size()));
  return text;
}

JournalState ParseJournal(const std::string& text, Plan* plan) {
  std::size_t position = 0;
  bool header = false;
  bool planned = false;
  bool committing = false;
  bool done = false;
  for (;;) {
    std::size_t end = text.find('\n', position);
    if (end == std::string::npos) break;  // a torn last line does not count
    std::string line = text.substr(position, end - position);
    std::size_t lineStart = position;
    position = end + 1;
    if (!header) {
      if (line != kJournalHeader) return JournalState::kUnknown;
      header = true;
    } else if (!planned) {
      // Requiring more than two characters keeps the path non-empty.
      if (line.size() > 2 && IsKind(line[0]) && line[1] == ' ') {
        std::string path = line.substr(2);
        if (!IsInstallationPath(path)) return JournalState::kUnknown;
        plan->entries.push_back(
            {static_cast<EntryKind>(line[0]), 0, std::move(path)});
      } else if (line.compare(0, 5, "PLAN ") == 0) {
        // The count is the number of entries parsed so far; they are appended to `plan`, never
        // cleared first.
        if (line + '\n' !=
            PlanLine(plan->entries.size(), Checksum(text.data(), lineStart)))
          return JournalState::kUnknown;
        planned = true;
      } else {
        return JournalState::kUnknown;
      }
    } else if (line + '\n' == kCommitRecord) {
      committing = true;
    } else if (line + '\n' == kDoneRecord) {
      done = true;
    } else if (line + '\n' == kUndoRecord) {
      // The later of DONE and UNDO wins; a DONE after an UNDO sets it again.
      done = false;
    } else {
      return JournalState::kUnknown;
    }
  }
  if (!planned) return JournalState::kIncomplete;
  if (done) return JournalState::kDone;
  // DONE gives kDone even without COMMIT.
  return committing ? JournalState::kCommitting : JournalState::kPlanned;
}

}  // namespace transfer
