#include "gameinfo/game_info_record.h"

#include <cstring>

namespace {

// Little-endian field access on a byte image.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) |
         static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void Put32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}
void Put16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::uint32_t RotateLeft(std::uint32_t word, std::uint32_t n) {
  n &= 31;
  if (n == 0) return word;
  return (word << n) | (word >> (32 - n));
}

std::uint32_t RotateRight(std::uint32_t word, std::uint32_t n) {
  n &= 31;
  if (n == 0) return word;
  return (word >> n) | (word << (32 - n));
}

void Scramble(void* region, std::uint32_t length, bool unscramble) {
  if (!region) return;
  auto* bytes = static_cast<std::uint8_t*>(region);
  // Only the low 16 bits of the length count, rounded down to whole words;
  // the writer of the format did the same, so larger regions are scrambled
  // only over (length mod 65536) bytes and the rest is stored plain.
  const std::uint32_t scrambledLength = length & 0xFFFCu;
  for (std::uint32_t k = 0; k < scrambledLength; k += 4) {
    std::uint32_t word = Get32(bytes + k);
    std::uint32_t rotation = k % 32;
    word =
        unscramble ? ~RotateRight(word, rotation) : ~RotateLeft(word, rotation);
    Put32(bytes + k, word);
  }
}

namespace record_detail {

// A number is read from its member as the member's own type (the table's
// static check ties kind and type) and stored in the image least
// significant byte first; texts and bytes are copied byte for byte.
std::int64_t NumberAt(FieldKind kind, const std::uint8_t* member) {
  switch (kind) {
    case FieldKind::kU8:
      return *member;
    case FieldKind::kU16: {
      std::uint16_t value;
      std::memcpy(&value, member, sizeof value);
      return value;
    }
    case FieldKind::kI16: {
      std::int16_t value;
      std::memcpy(&value, member, sizeof value);
      return value;
    }
    case FieldKind::kU32: {
      std::uint32_t value;
      std::memcpy(&value, member, sizeof value);
      return value;
    }
    case FieldKind::kText:
    case FieldKind::kNameList:
    case FieldKind::kBytes:
      break;
  }
  return 0;
}

void EncodeFields(std::span<const RecordField> fields,
                  const std::uint8_t* record, std::uint8_t* image) {
  for (const RecordField& field : fields) {
    const std::uint8_t* member = record + field.memberOffset;
    std::uint8_t* at = image + field.offset;
    // The number's low `width` bytes (a negative kI16 keeps its bits).
    const auto value = static_cast<std::uint32_t>(NumberAt(field.kind, member));
    switch (field.kind) {
      case FieldKind::kU8:
        at[0] = static_cast<std::uint8_t>(value);
        break;
      case FieldKind::kU16:
      case FieldKind::kI16:
        Put16(at, static_cast<std::uint16_t>(value));
        break;
      case FieldKind::kU32:
        Put32(at, value);
        break;
      case FieldKind::kText:
      case FieldKind::kNameList:
      case FieldKind::kBytes:
        std::memcpy(at, member, field.width);
        break;
    }
  }
}

void DecodeFields(std::span<const RecordField> fields,
                  const std::uint8_t* image, std::uint8_t* record) {
  for (const RecordField& field : fields) {
    std::uint8_t* member = record + field.memberOffset;
    const std::uint8_t* at = image + field.offset;
    switch (field.kind) {
      case FieldKind::kU8:
        member[0] = at[0];
        break;
      case FieldKind::kU16:
      case FieldKind::kI16: {
        // The member receives the bits; an int16_t reads them back signed.
        const std::uint16_t value = Get16(at);
        std::memcpy(member, &value, sizeof value);
        break;
      }
      case FieldKind::kU32: {
        const std::uint32_t value = Get32(at);
        std::memcpy(member, &value, sizeof value);
        break;
      }
      case FieldKind::kText:
      case FieldKind::kNameList:
      case FieldKind::kBytes:
        std::memcpy(member, at, field.width);
        break;
    }
  }
}

}  // namespace record_detail
