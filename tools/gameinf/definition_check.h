// Checks of a definition file before gameinf build reads it: names that the
// builder never asks for (with the name that was probably meant), sections
// it never reads, values that do not fit their field. The checks change
// nothing; the build reads the file exactly as it would without them.
#pragma once

#include <string>
#include <vector>

#include "console.h"

// One section of a definition file, as the profile functions see it.
struct DefinitionSectionLines {
  std::string name;  // blanks around it removed
  int line;          // 1-based line of its "[name]"
  struct Key {
    std::string name;
    int line;
    bool hasEquals;  // a line without '=' reads like a missing key
  };
  std::vector<Key> keys;
};

struct DefinitionListing {
  bool readable = false;
  // Lines before the first section; the builder never reads them.
  std::vector<DefinitionSectionLines::Key> outside;
  std::vector<DefinitionSectionLines> sections;  // in file order
  std::vector<int> unclosedSections;             // '[' lines without ']'
};

// Lists the sections and keys of the file at `path` by the rules of the
// profile functions: lines end at CR or LF; a line whose first non-blank
// character is '[' and which holds a ']' names a section (the text up to
// the last ']'); any other line is a key, named by the text before its
// first '='. Lines beginning with ';' or '#' are taken for comments here
// (the profile functions read them as keys whose names no one asks for).
DefinitionListing ListDefinition(const std::string& path);

// Adds a finding for every mistake the definition file at `path` shows on
// its own. `shownName` is how findings name the file.
void CheckDefinition(const std::string& path, const std::string& shownName,
                     Findings* findings);
