// What the gameinf commands share for talking to the user: findings (one
// line each on standard error), text conversion for printing, JSON quoting.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Findings of one command: each is one line of text, printed on standard
// error as "gameinf COMMAND: warning: TEXT".
class Findings {
 public:
  void Add(std::string text) { lines_.push_back(std::move(text)); }
  bool Empty() const { return lines_.empty(); }
  std::size_t Count() const { return lines_.size(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Prints every finding to `out`, prefixed by "gameinf COMMAND: warning: ".
  void Print(std::FILE* out, const char* command) const;

 private:
  std::vector<std::string> lines_;
};

// Text for printing, in UTF-8: bytes that already form valid UTF-8 (names
// on Linux) stay as they are, anything else is read as Windows-1252 (the
// ANSI texts of the Windows build, game.inf texts, the message catalogue).
std::string Printable(const std::string& bytes);

// A JSON string literal of UTF-8 text: quotes, backslashes, control
// characters (C0, DEL and C1) escaped.
std::string JsonQuote(const std::string& utf8);

// The text of a message box on one line: CR LF and LF become " / ".
std::string OneLine(const std::string& text);

// "1 file" / "2 files".
std::string Count(unsigned long long count, const char* singular,
                  const char* plural);

// A byte count for people: "1234567 bytes (1.2 MB)"; bytes alone below
// 10 kB.
std::string Bytes(unsigned long long bytes);

// Edit distance between two names, without regard to ASCII case: the
// number of characters to insert, delete, change or swap with a neighbour.
std::size_t NameDistance(const std::string& a, const std::string& b);

// Whether `a` and `b` are the same name without regard to ASCII case.
bool SameNameAscii(const std::string& a, const std::string& b);

// The candidate nearest to `name` when it is near enough to be a slip of
// the keyboard (one change in a short name, two in a longer one); empty
// when none is.
std::string NearMiss(const std::string& name,
                     const std::vector<std::string>& candidates);
