#include "common/text_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.h"

namespace {

// The one buffer that every empty string points at. It is const and never
// written: every writer compares against it first.
const char kSharedEmpty[4] = {0, 0, 0, 0};

char* SharedEmpty() { return const_cast<char*>(kSharedEmpty); }

// Largest text a string can hold: its block needs length + 1 bytes, counted
// in 32 bits.
constexpr std::uint32_t kMaxLength = 0xFFFFFFFEu;

std::uint32_t MeasureText(const char* text) {
  std::size_t length = std::strlen(text);
  return length > kMaxLength ? kMaxLength : static_cast<std::uint32_t>(length);
}

// Directory, name and extension are each cut to this many bytes.
constexpr std::uint32_t kMaxComponent = 255;

}  // namespace

TextString::TextString() : nLength(0), nCapacity(0), pBuffer(SharedEmpty()) {}

TextString::TextString(const char* text) : TextString() {
  if (text) AssignBytes(text, MeasureText(text));
}

TextString::TextString(const TextString& other) : TextString() {
  // A copy is exact: an owned but empty source gives the empty state.
  AssignBytes(other.pBuffer, other.nLength);
}

TextString& TextString::operator=(const TextString& other) {
  Assign(other);
  return *this;
}

TextString::~TextString() { Free(); }

bool TextString::UsesSharedEmpty() const { return pBuffer == kSharedEmpty; }

const char* TextString::SharedEmptyBuffer() { return kSharedEmpty; }

void TextString::Free() {
  if (pBuffer != kSharedEmpty) delete[] pBuffer;
  pBuffer = SharedEmpty();
  nLength = 0;
  nCapacity = 0;
}

// Replaces the text by `length` bytes from `bytes`. The block is kept when
// it is large enough; otherwise it is replaced by one of exactly length + 1.
bool TextString::Replace(const char* bytes, std::uint32_t length) {
  if (bytes == pBuffer) return true;  // assigning the string to itself
  if (length > nCapacity) {
    if (length > kMaxLength) return false;
    char* block = new (std::nothrow) char[std::size_t{length} + 1];
    if (!block) return false;
    Free();
    pBuffer = block;
    nCapacity = length;
  }
  if (length) std::memmove(pBuffer, bytes, length);
  nLength = length;
  if (pBuffer != kSharedEmpty) pBuffer[length] = '\0';
  return true;
}

bool TextString::Assign(const char* text) {
  if (!text) return true;
  return Replace(text, MeasureText(text));
}

bool TextString::Assign(const TextString& other) {
  return Replace(other.pBuffer, other.nLength);
}

bool TextString::AssignBytes(const char* bytes, std::uint32_t length) {
  if (!bytes) return true;
  return Replace(bytes, length);
}

bool TextString::Append(const char* text) {
  if (!text) return true;
  return AppendBytes(text, MeasureText(text));
}

// Appends `length` bytes. A block that is too small is replaced by one of
// exactly the new length + 1 (no growth factor).
bool TextString::AppendBytes(const char* bytes, std::uint32_t length) {
  if (!bytes || length == 0) return true;
  if (length > kMaxLength - nLength) return false;
  std::uint32_t newLength = nLength + length;
  if (newLength > nCapacity) {
    char* block = new (std::nothrow) char[std::size_t{newLength} + 1];
    if (!block) return false;
    std::memcpy(block, pBuffer, nLength);
    // `bytes` may point into the old block; copy before freeing it.
    std::memcpy(block + nLength, bytes, length);
    if (pBuffer != kSharedEmpty) delete[] pBuffer;
    pBuffer = block;
    nCapacity = newLength;
  } else {
    std::memmove(pBuffer + nLength, bytes, length);
  }
  nLength = newLength;
  if (pBuffer != kSharedEmpty) pBuffer[nLength] = '\0';
  return true;
}

bool TextString::AppendCharUnlessLast(char c) {
  if (nLength > 0 && pBuffer[nLength - 1] == c) return true;
  return AppendBytes(&c, 1);
}

bool TextString::EnsureTrailingSeparator() {
  if (nLength > 0) {
    char last = pBuffer[nLength - 1];
    if (last == '\\' || last == '/') return true;
  }
  return AppendCharUnlessLast('\\');
}

void TextString::SplitPath(TextString* drive, TextString* directory,
                           TextString* fileName, TextString* extension) {
  // Cut the components from a private copy, so that delivering them into
  // this very string (or into each other) cannot disturb the source.
  TextString source(*this);
  const char* text = source.pBuffer;
  const std::uint32_t length = source.nLength;
  const platform::Ops& os = platform::Current();

  std::uint32_t driveEnd = 0;
  if (length >= 2 && text[1] == ':' &&
      !os.isLeadByte(static_cast<unsigned char>(text[0])))
    driveEnd = 2;

  // One pass from behind the drive finds the last separator and the last
  // dot; the second byte of a double-byte character is never either.
  std::uint32_t directoryEnd = driveEnd;  // one past the last separator
  std::uint32_t lastDot = length;         // `length` when there is none
  for (std::uint32_t i = driveEnd; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (os.isLeadByte(c) && i + 1 < length) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') {
      directoryEnd = i + 1;
      lastDot = length;  // a dot inside a directory starts no extension
    } else if (c == '.') {
      lastDot = i;
    }
  }
  std::uint32_t nameEnd = lastDot;

  auto cut = [](std::uint32_t begin, std::uint32_t end) {
    std::uint32_t size = end - begin;
    return size > kMaxComponent ? kMaxComponent : size;
  };
  const char* directoryText = text + driveEnd;
  std::uint32_t directoryLength = cut(driveEnd, directoryEnd);
  const char* nameText = text + directoryEnd;
  std::uint32_t nameLength = cut(directoryEnd, nameEnd);
  const char* extensionText = text + nameEnd;
  std::uint32_t extensionLength = cut(nameEnd, length);

  if (drive == this) {
    Free();
    AppendBytes(text, driveEnd);
    if (directory) AppendBytes(directoryText, directoryLength);
    if (fileName) AppendBytes(nameText, nameLength);
    if (extension) AppendBytes(extensionText, extensionLength);
    return;
  }
  if (drive) drive->AppendBytes(text, driveEnd);
  if (directory) directory->AppendBytes(directoryText, directoryLength);
  if (fileName) fileName->AppendBytes(nameText, nameLength);
  if (extension) extension->AppendBytes(extensionText, extensionLength);
}

TextString& TextString::Format(const char* pattern, ...) {
  if (!pattern) return *this;
  std::size_t scratchSize = std::strlen(pattern) + 1024;
  for (int attempt = 0; attempt < 2; ++attempt) {
    char* scratch = new (std::nothrow) char[scratchSize];
    if (!scratch) return *this;
    va_list arguments;
    va_start(arguments, pattern);
    int written = std::vsnprintf(scratch, scratchSize, pattern, arguments);
    va_end(arguments);
    if (written < 0) {  // an encoding error: the result is an empty text
      delete[] scratch;
      Replace("", 0);
      return *this;
    }
    if (static_cast<std::size_t>(written) < scratchSize) {
      Replace(scratch, static_cast<std::uint32_t>(written));
      delete[] scratch;
      return *this;
    }
    // Too long for the usual scratch: try once more with an exact one.
    delete[] scratch;
    if (static_cast<std::size_t>(written) > kMaxLength) return *this;
    scratchSize = static_cast<std::size_t>(written) + 1;
  }
  return *this;
}
