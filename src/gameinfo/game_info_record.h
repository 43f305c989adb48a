// The game.inf record and its byte layout.
//
// The file is a 1752-byte header followed by wSets set records of 140 bytes
// and wLinks link records of 449 bytes, all little-endian and packed. The
// structs below are the in-memory form only; the file is always read and
// written through explicit byte images (EncodeRecord / DecodeRecord), so the
// layout is the same on i686, x86-64 and Linux whatever the compiler does
// with padding or pointer widths.
//
// The layout is described once, by one table of fields per record
// (RecordLayout<Record>::fields: name, offset, width, kind). The table
// drives the codec here and every printer of the record (gameinf show).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

constexpr std::uint32_t kSetInfoSize = 140;
constexpr std::uint32_t kLinkInfoSize = 449;
constexpr std::uint32_t kGameInfoHeaderSize = 1752;

// One file set. Its layout is RecordLayout<SetInfo>.
struct SetInfo {
  std::uint32_t dwBytes;       // total size of the counted files
  std::uint32_t dwFiles;       // number of counted files
  std::uint16_t wExcludeLen;   // length of the exclusion text
  std::uint16_t wFileExclude;  // start of the file-name list in szExclude
  char szExclude[128];         // NUL-separated names
};

// One link. Its layout is RecordLayout<LinkInfo>.
struct LinkInfo {
  std::uint8_t bType;
  char szName[64];
  char szGroupName[64];
  char szDescription[64];
  char szTarget[256];
};

// The header _gameInfo. Every byte of the 1752-byte file header has a home
// here, the reserved ones included, so that a load followed by a save
// writes them back unchanged. Its layout is RecordLayout<GameInfoHeader>;
// the bReserved members are the bytes that no field of the format covers,
// named after their offset.
struct GameInfoHeader {
  std::uint32_t dwSize;  // header size, 0 = no header
  std::int16_t nReserved;
  std::uint8_t bReserved6[2];
  std::uint32_t dwReserved1;
  std::uint32_t dwReserved2;
  std::uint8_t bFlags;  // 1 DirectX, 2 Protected, 4 Demo
  char szVersion[64];
  char szGameExe[256];
  char szGameClass[32];
  char szDestDir[256];
  char szRelDir[256];
  char szLangDir[256];
  char szLangDef[256];
  char szReserved[7];
  std::uint32_t dwMinorVer;
  std::uint32_t dwMajorVer;
  std::uint32_t dwBuildVer;
  std::uint16_t wLanguage;
  std::uint8_t bReserved1414[2];
  char szReadMeFile[64];
  std::uint16_t wLinks;
  std::uint8_t bReserved1482[2];
  std::uint32_t dwLinkInfoWord;  // the file's table-reference word
  std::uint16_t wSets;
  std::uint8_t bReserved1490[2];
  std::uint32_t dwSetsWord;  // the file's table-reference word
  char szAddDestDir[256];    // stored scrambled

  // The owned tables (not part of the image): wSets and wLinks records, or
  // null when absent. A table may be absent while its count is not zero.
  SetInfo* pSets;
  LinkInfo* pLinkInfo;
};

// ---- the field tables ------------------------------------------------------

// How a field is stored in the image and held in its member.
enum class FieldKind {
  kU8,        // unsigned 8-bit number
  kU16,       // unsigned 16-bit number, little-endian
  kI16,       // signed 16-bit number, little-endian
  kU32,       // unsigned 32-bit number, little-endian
  kText,      // fixed-width text; it ends at its first NUL or the field's end
  kNameList,  // names separated by single NULs, ending at an empty name
  kBytes,     // raw bytes kept as they are (reserved bytes)
};

constexpr bool IsNumber(FieldKind kind) {
  return kind == FieldKind::kU8 || kind == FieldKind::kU16 ||
         kind == FieldKind::kI16 || kind == FieldKind::kU32;
}

// One field of a record: where it lies in the file's image and where its
// member lies in the struct.
struct RecordField {
  const char* name;      // the member's name
  std::uint32_t offset;  // in the record's image
  std::uint32_t width;   // bytes, in the image and in the member
  FieldKind kind;
  std::size_t memberOffset;  // offsetof the member in the struct
};

// Whether `fields`, in their order, cover the bytes 0 to size - 1 of an
// image exactly once: no gap, no overlap, nothing beyond.
constexpr bool FieldsTile(std::span<const RecordField> fields,
                          std::uint32_t size) {
  std::uint32_t end = 0;
  for (const RecordField& field : fields) {
    if (field.offset != end || field.width == 0) return false;
    end += field.width;
  }
  return end == size;
}

namespace record_detail {

// Not constexpr: a table entry that calls it does not compile.
void KindDoesNotFitMember();
void NoFieldOfThisName();

template <typename Member>
constexpr bool KindFits(FieldKind kind) {
  using Element = std::remove_extent_t<Member>;
  constexpr bool isArray = std::is_array_v<Member>;
  switch (kind) {
    case FieldKind::kU8:
      return std::is_same_v<Member, std::uint8_t>;
    case FieldKind::kU16:
      return std::is_same_v<Member, std::uint16_t>;
    case FieldKind::kI16:
      return std::is_same_v<Member, std::int16_t>;
    case FieldKind::kU32:
      return std::is_same_v<Member, std::uint32_t>;
    case FieldKind::kText:
    case FieldKind::kNameList:
      return isArray && std::is_same_v<Element, char>;
    case FieldKind::kBytes:
      return isArray && (std::is_same_v<Element, char> ||
                         std::is_same_v<Element, std::uint8_t>);
  }
  return false;
}

// The table entry of a member of type Member; a kind that does not fit the
// member's type stops the compilation. The width is the member's size.
template <typename Member>
consteval RecordField MakeField(const char* name, std::uint32_t offset,
                                FieldKind kind, std::size_t memberOffset) {
  if (!KindFits<Member>(kind)) KindDoesNotFitMember();
  return {name, offset, static_cast<std::uint32_t>(sizeof(Member)), kind,
          memberOffset};
}

}  // namespace record_detail

// The field `name` of a table; a name that the table lacks stops the
// compilation.
consteval RecordField FieldNamed(std::span<const RecordField> fields,
                                 std::string_view name) {
  for (const RecordField& field : fields)
    if (name == field.name) return field;
  record_detail::NoFieldOfThisName();
  return fields[0];
}

// The layout of one record type: the size of its image and its fields in
// the order of the image. Defined for GameInfoHeader, SetInfo and LinkInfo.
template <typename Record>
struct RecordLayout;

// A table entry: the member's name, its offset in the image and its kind.
#define GAME_INFO_FIELD(Record, member, offset, kind) \
  record_detail::MakeField<decltype(Record::member)>( \
      #member, offset, FieldKind::kind, offsetof(Record, member))

template <>
struct RecordLayout<GameInfoHeader> {
  static constexpr std::uint32_t size = kGameInfoHeaderSize;
  static constexpr RecordField fields[] = {
      GAME_INFO_FIELD(GameInfoHeader, dwSize, 0, kU32),
      GAME_INFO_FIELD(GameInfoHeader, nReserved, 4, kI16),
      GAME_INFO_FIELD(GameInfoHeader, bReserved6, 6, kBytes),
      GAME_INFO_FIELD(GameInfoHeader, dwReserved1, 8, kU32),
      GAME_INFO_FIELD(GameInfoHeader, dwReserved2, 12, kU32),
      GAME_INFO_FIELD(GameInfoHeader, bFlags, 16, kU8),
      GAME_INFO_FIELD(GameInfoHeader, szVersion, 17, kText),
      GAME_INFO_FIELD(GameInfoHeader, szGameExe, 81, kText),
      GAME_INFO_FIELD(GameInfoHeader, szGameClass, 337, kText),
      GAME_INFO_FIELD(GameInfoHeader, szDestDir, 369, kText),
      GAME_INFO_FIELD(GameInfoHeader, szRelDir, 625, kText),
      GAME_INFO_FIELD(GameInfoHeader, szLangDir, 881, kText),
      GAME_INFO_FIELD(GameInfoHeader, szLangDef, 1137, kText),
      GAME_INFO_FIELD(GameInfoHeader, szReserved, 1393, kBytes),
      GAME_INFO_FIELD(GameInfoHeader, dwMinorVer, 1400, kU32),
      GAME_INFO_FIELD(GameInfoHeader, dwMajorVer, 1404, kU32),
      GAME_INFO_FIELD(GameInfoHeader, dwBuildVer, 1408, kU32),
      GAME_INFO_FIELD(GameInfoHeader, wLanguage, 1412, kU16),
      GAME_INFO_FIELD(GameInfoHeader, bReserved1414, 1414, kBytes),
      GAME_INFO_FIELD(GameInfoHeader, szReadMeFile, 1416, kText),
      GAME_INFO_FIELD(GameInfoHeader, wLinks, 1480, kU16),
      GAME_INFO_FIELD(GameInfoHeader, bReserved1482, 1482, kBytes),
      // The table references carry no information in the file; the word is
      // kept as read.
      GAME_INFO_FIELD(GameInfoHeader, dwLinkInfoWord, 1484, kU32),
      GAME_INFO_FIELD(GameInfoHeader, wSets, 1488, kU16),
      GAME_INFO_FIELD(GameInfoHeader, bReserved1490, 1490, kBytes),
      GAME_INFO_FIELD(GameInfoHeader, dwSetsWord, 1492, kU32),
      GAME_INFO_FIELD(GameInfoHeader, szAddDestDir, 1496, kText),
  };
};

template <>
struct RecordLayout<SetInfo> {
  static constexpr std::uint32_t size = kSetInfoSize;
  static constexpr RecordField fields[] = {
      GAME_INFO_FIELD(SetInfo, dwBytes, 0, kU32),
      GAME_INFO_FIELD(SetInfo, dwFiles, 4, kU32),
      GAME_INFO_FIELD(SetInfo, wExcludeLen, 8, kU16),
      GAME_INFO_FIELD(SetInfo, wFileExclude, 10, kU16),
      GAME_INFO_FIELD(SetInfo, szExclude, 12, kNameList),
  };
};

template <>
struct RecordLayout<LinkInfo> {
  static constexpr std::uint32_t size = kLinkInfoSize;
  static constexpr RecordField fields[] = {
      GAME_INFO_FIELD(LinkInfo, bType, 0, kU8),
      GAME_INFO_FIELD(LinkInfo, szName, 1, kText),
      GAME_INFO_FIELD(LinkInfo, szGroupName, 65, kText),
      GAME_INFO_FIELD(LinkInfo, szDescription, 129, kText),
      GAME_INFO_FIELD(LinkInfo, szTarget, 193, kText),
  };
};

#undef GAME_INFO_FIELD

static_assert(FieldsTile(RecordLayout<GameInfoHeader>::fields,
                         kGameInfoHeaderSize));
static_assert(FieldsTile(RecordLayout<SetInfo>::fields, kSetInfoSize));
static_assert(FieldsTile(RecordLayout<LinkInfo>::fields, kLinkInfoSize));

// The scrambled szAddDestDir region of the header.
constexpr RecordField kAddDestDirField =
    FieldNamed(RecordLayout<GameInfoHeader>::fields, "szAddDestDir");
constexpr std::uint32_t kAddDestDirOffset = kAddDestDirField.offset;
constexpr std::uint32_t kAddDestDirSize = kAddDestDirField.width;

// ---- the codec -------------------------------------------------------------

namespace record_detail {

// Every field of `fields` between a record's bytes and its image.
void EncodeFields(std::span<const RecordField> fields,
                  const std::uint8_t* record, std::uint8_t* image);
void DecodeFields(std::span<const RecordField> fields,
                  const std::uint8_t* image, std::uint8_t* record);
std::int64_t NumberAt(FieldKind kind, const std::uint8_t* member);

}  // namespace record_detail

// Writes every field (and reserved byte) of `record` at its offset in
// `image` (RecordLayout<Record>::size bytes), plain, dwSize as held.
template <typename Record>
void EncodeRecord(const Record& record, std::uint8_t* image) {
  static_assert(
      std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>,
      "the codec reaches members by offset and copies bytes");
  record_detail::EncodeFields(RecordLayout<Record>::fields,
                              reinterpret_cast<const std::uint8_t*>(&record),
                              image);
}

// The inverse of EncodeRecord. Members outside the image (the table
// pointers of the header) are left alone.
template <typename Record>
void DecodeRecord(const std::uint8_t* image, Record* record) {
  static_assert(
      std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>,
      "the codec reaches members by offset and copies bytes");
  record_detail::DecodeFields(RecordLayout<Record>::fields, image,
                              reinterpret_cast<std::uint8_t*>(record));
}

// The value of a number field of `record` (kI16 sign-extended).
template <typename Record>
std::int64_t FieldNumber(const Record& record, const RecordField& field) {
  return record_detail::NumberAt(
      field.kind,
      reinterpret_cast<const std::uint8_t*>(&record) + field.memberOffset);
}

// The field.width bytes of a text, name-list or bytes field of `record`.
template <typename Record>
const char* FieldBytes(const Record& record, const RecordField& field) {
  return reinterpret_cast<const char*>(&record) + field.memberOffset;
}

// ---- scrambling ------------------------------------------------------------

// Rotates a 32-bit word by n bits, n taken modulo 32.
std::uint32_t RotateLeft(std::uint32_t word, std::uint32_t n);
std::uint32_t RotateRight(std::uint32_t word, std::uint32_t n);

// The keyless word transform of game.inf. Works on the little-endian words
// of the first (length AND 0xFFFC) bytes of the region; the rest stays as
// it is. `unscramble` false scrambles, true undoes it. A null region is left
// alone.
void Scramble(void* region, std::uint32_t length, bool unscramble);
