// The message catalogue of the patch run: five outcome texts in English,
// German and French, stored as string resources of the program (built from
// src/update/messages.txt). A text is chosen by identifier alone: the block
// of language index L starts at 10000 + 5000 * L, and the English block is
// the fallback.
#pragma once

#include <cstdint>

// English base identifiers (offsets 2..6 of a language block).
constexpr std::uint32_t IDS_FILES_REPLACED = 10002;  // pattern with one %d
constexpr std::uint32_t IDS_NO_INSTALLATION = 10003;
constexpr std::uint32_t IDS_BAD_INSTALLATION = 10004;
constexpr std::uint32_t IDS_NOTHING_COPIED = 10005;
constexpr std::uint32_t IDS_GAME_RUNNING = 10006;

constexpr std::uint32_t kMessageBlockStep = 5000;
constexpr std::uint32_t kMessageBufferSize = 4096;

// The module whose string resources hold the catalogue; stored by the run at
// its very start. Null means the running executable.
extern const void* g_hInstance;

// The text of base identifier `id` in language index `wLanguage`, or in
// English when that language has no text for it; null when neither has one.
// The text lives in one shared 4096-byte buffer that the next lookup
// overwrites, so callers copy it before asking again. A localized identifier
// above 65535 (language 12 and above) names no resource: it is not cut to 16
// bits (which would turn language 8193 into German) but falls back to
// English.
const char* LoadMessageInLanguage(std::uint32_t id, std::uint16_t wLanguage);

// The name of language index `wLanguage` as a person reads it ("English",
// "German", "French"), or null for an index without texts of its own (the
// run then shows English).
const char* LanguageName(std::uint16_t wLanguage);
