// Reading the installation directory from the registry.
#pragma once

#include "common/text_string.h"
#include "platform/platform.h"

// Where the game's installer records the installation directory.
constexpr const char* kInstallKey = "SOFTWARE\\Quorvath Software\\Brenvick 1.0";
constexpr const char* kInstallValue = "InstallPath";
constexpr std::uint32_t kRegistryValueBufferSize = 256;

// The text of one registry value, or an empty string. The key is opened for
// reading only, in the 32-bit view (where the 32-bit game's installer wrote
// it). A value that is not text (REG_SZ or REG_EXPAND_SZ, taken as stored,
// not expanded) or whose data needs more than 256 bytes gives the empty
// string; the text is the data up to its first NUL.
TextString ReadRegistryString(platform::RegistryRoot root, const char* subkey,
                              const char* valueName);
