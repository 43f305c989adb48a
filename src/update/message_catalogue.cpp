#include "update/message_catalogue.h"

#include "platform/platform.h"

const void* g_hInstance = nullptr;

namespace {

// The catalogue's one result buffer, shared by every lookup.
char g_szMessage[kMessageBufferSize];

// Reads one identifier into the shared buffer; true when a text came back.
bool ReadText(std::uint32_t id) {
  if (id > 0xFFFFu) return false;  // outside the 16-bit identifier range
  int placed = platform::Current().loadString(
      g_hInstance, id, g_szMessage, static_cast<int>(kMessageBufferSize));
  return placed > 0;
}

}  // namespace

const char* LoadMessageInLanguage(std::uint32_t id, std::uint16_t wLanguage) {
  g_szMessage[0] = '\0';
  // Unsigned 32-bit arithmetic: 65535 * 5000 + 10006 still fits.
  std::uint32_t localizedId = id + kMessageBlockStep * wLanguage;
  if (ReadText(localizedId)) return g_szMessage;
  if (ReadText(id)) return g_szMessage;
  g_szMessage[0] = '\0';
  return nullptr;
}

const char* LanguageName(std::uint16_t wLanguage) {
  static const char* const kNames[] = {"English", "German", "French"};
  return wLanguage < sizeof kNames / sizeof kNames[0] ? kNames[wLanguage]
                                                      : nullptr;
}
