// The message catalogue: the texts as the program's string resources give
// them (the real resources of this test program: the STRINGTABLE linked into
// unit_tests.exe on Windows, the generated table on Linux) and the language
// arithmetic of LoadMessageInLanguage.
#include "update/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/fault_injection.h"

namespace {

struct CatalogueText {
  std::uint32_t id;
  const char* utf8;  // as printed for the product, UTF-8 here
};

// The fifteen texts, written independently of src/update/messages.txt so
// that a fault in the generator or in windres shows. Both builds compare
// against these bytes, so passing on Linux and under Wine proves that they
// return identical bytes.
const CatalogueText kExpectedTexts[] = {
    {10002,
     "The update program has replaced %d files.\r\nThe installation of the "
     "update has been finished without problems.\r\n\r\n"},
    {15002,
     "Das Update-Programm hat %d Dateien aktualisiert.\r\nDie Installation des "
     "Updates wurde einwandfrei ausgeführt.\r\n\r\n"},
    {20002,
     "Le logiciel de mise à jour a remplacé %d fichiers.\r\nL'installation de "
     "la mise à jour a été effectuée avec succés.\r\n\r\n"},
    {10003,
     "The update program couldn't find an installation of Brenvick.\r\nPlease "
     "install Brenvick and then restart the update program."},
    {15003,
     "Das Update-Programm konnte keine Installation von Brenvick "
     "finden.\r\nBitte installieren Sie Brenvick und starten Sie danach das "
     "Update-Programm erneut."},
    {20003,
     "Le logiciel de mise à jour n'a pas pu trouver d'installation de "
     "Brenvick.\r\nVeuillez installer Brenvick puis relancer le logiciel de "
     "mise à jour."},
    {10004,
     "The update program couldn't find a correct installation of "
     "Brenvick.\r\nMaybe some files are corrupted.\r\n\r\nPlease install "
     "Brenvick again and then restart the update program."},
    {15004,
     "Das Update-Programm konnte keine ordnungsgemäße Installation von "
     "Brenvick finden.\r\nEventuell sind Dateien beschädigt.\r\nBitte "
     "installieren Sie Brenvick und starten Sie danach das Update-Programm "
     "erneut."},
    {20004,
     "Le logiciel de mise à jour n'a pas pu trouver d'installation correcte de "
     "Brenvick.\r\nCertains fichiers sont peut-être défectueux.\r\nVeuillez "
     "réinstaller Brenvick puis relancer le logiciel de mise à jour."},
    {10005,
     "An error has occurred during the update. No files have been "
     "copied.\r\nPlease install Brenvick again and then restart the update "
     "program."},
    {15005,
     "Während dem Update ist ein Fehler aufgetreten und es wurden keine "
     "Dateien kopiert.\r\nBitte installieren Sie Brenvick erneut und führen "
     "Sie danach das Update-Programm nochmals aus."},
    {20005,
     "Une erreur s'est produite lors de la mise à jour et aucun fichier n'a pu "
     "être copié.\r\nVeuillez réinstaller Brenvick puis relancer le logiciel "
     "de mise à jour."},
    {10006,
     "You must quit Brenvick before launching the update program.\r\nPlease "
     "exit Brenvick now and then restart the update program."},
    {15006,
     "Sie müssen Brenvick beenden bevor Sie das Update-Programm "
     "starten.\r\nBitte beenden Sie jetzt Brenvick und starten Sie danach das "
     "Update-Programm erneut."},
    {20006,
     "Vous devez quitter Brenvick avant de pouvoir lancer le logiciel de mise "
     "à jour.\r\nVeuillez quitter Brenvick maintenant et relancer le logiciel "
     "de mise à jour."},
};

// UTF-8 (two-byte sequences for U+00A0..U+00FF only) to Windows-1252 bytes.
std::string ToWindows1252(const char* utf8) {
  std::string bytes;
  for (const char* p = utf8; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0xC2 || c == 0xC3) {
      unsigned char next = static_cast<unsigned char>(*++p);
      bytes += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    } else {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

std::string ExpectedText(std::uint32_t id) {
  for (const CatalogueText& entry : kExpectedTexts)
    if (entry.id == id) return ToWindows1252(entry.utf8);
  return std::string();
}

TEST(MessageCatalogue, EveryTextHasItsExactBytes) {
  char buffer[kMessageBufferSize];
  for (const CatalogueText& entry : kExpectedTexts) {
    SCOPED_TRACE(entry.id);
    std::string expected = ToWindows1252(entry.utf8);
    // The resource gives exactly the expected Windows-1252 bytes, CR LF
    // included, and reports their count.
    int placed = platform::Current().loadString(nullptr, entry.id, buffer,
                                                sizeof buffer);
    EXPECT_EQ(placed, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(buffer), expected);
  }
}

TEST(MessageCatalogue, OffsetsZeroAndOneAndOtherBlocksHoldNothing) {
  char buffer[64];
  const std::uint32_t kEmptyIds[] = {10000, 10001, 10007, 15001,
                                     25002, 30003, 35006, 40002};
  for (std::uint32_t id : kEmptyIds) {
    SCOPED_TRACE(id);
    std::strcpy(buffer, "stale");
    // No text: the count is 0 and the buffer holds an empty text.
    EXPECT_EQ(
        platform::Current().loadString(nullptr, id, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
  }
}

TEST(MessageCatalogue, LoadStringCutsToTheBufferSize) {
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  // Ten bytes of room: nine characters of the text and the NUL.
  EXPECT_EQ(
      platform::Current().loadString(nullptr, IDS_GAME_RUNNING, buffer, 10), 9);
  EXPECT_STREQ(buffer, "You must ");
  // The bytes after the NUL are untouched.
  EXPECT_EQ(buffer[10], 'x');
}

TEST(LoadMessage, PicksTheLanguageBlockOrFallsBackToEnglish) {
  struct Case {
    std::uint16_t wLanguage;
    std::uint32_t expectedId;
  };
  // 8193 * 5000 + 10006 cut to 16 bits would be 15006 (German): identifiers
  // above 65535 must find no text instead.
  const Case kCases[] = {
      {0, 10006},  {1, 15006},    {2, 20006},     {3, 10006},    {4, 10006},
      {5, 10006},  {6, 10006},    {7, 10006},     {11, 10006},   {12, 10006},
      {13, 10006}, {8193, 10006}, {16386, 10006}, {65535, 10006}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.wLanguage);
    const char* text = LoadMessageInLanguage(IDS_GAME_RUNNING, c.wLanguage);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), ExpectedText(c.expectedId));
  }
}

TEST(LoadMessage, EveryMessageInTheThreeLanguages) {
  const std::uint32_t kIds[] = {IDS_FILES_REPLACED, IDS_NO_INSTALLATION,
                                IDS_BAD_INSTALLATION, IDS_NOTHING_COPIED,
                                IDS_GAME_RUNNING};
  for (std::uint32_t id : kIds) {
    for (std::uint16_t language = 0; language < 3; ++language) {
      SCOPED_TRACE(id + 5000 * language);
      const char* text = LoadMessageInLanguage(id, language);
      // The text of the block of that language.
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::string(text), ExpectedText(id + 5000 * language));
    }
  }
}

TEST(LoadMessage, SharedBufferHoldsTheLastText) {
  const char* first = LoadMessageInLanguage(IDS_NO_INSTALLATION, 0);
  const char* second = LoadMessageInLanguage(IDS_GAME_RUNNING, 1);
  // The same buffer both times, now holding the second (German) text.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::string(first), ExpectedText(15006));
}

TEST(LoadMessage, NoTextAnywhereGivesNullAndAnEmptyBuffer) {
  const char* buffer = LoadMessageInLanguage(IDS_GAME_RUNNING, 0);
  ASSERT_NE(buffer, nullptr);
  // An identifier without text in either language: null, and the shared
  // buffer's first byte is NUL.
  EXPECT_EQ(LoadMessageInLanguage(10007, 1), nullptr);
  EXPECT_EQ(buffer[0], '\0');
}

// A string source that knows only some identifiers and records every
// identifier asked for.
std::vector<std::uint32_t> g_askedIds;
int PartialCatalogue(const void*, std::uint32_t id, char* buffer, int size) {
  g_askedIds.push_back(id);
  const char* text = id == 15003   ? "de 3"
                     : id == 10003 ? "en 3"
                     : id == 10004 ? "en 4"
                                   : "";
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
  return static_cast<int>(std::strlen(buffer));
}

TEST(LoadMessage, AsksLocalizedThenBaseAndSkipsIdsBeyond16Bits) {
  platform::FaultInjector faults;
  faults.Base().loadString = PartialCatalogue;
  struct Case {
    std::uint32_t id;
    std::uint16_t wLanguage;
    const char* expectedText;  // null: no text
    std::vector<std::uint32_t> expectedAsked;
  };
  const Case kCases[] = {
      // German text present: one lookup.
      {IDS_NO_INSTALLATION, 1, "de 3", {15003}},
      // German text missing: the English one, asked second.
      {IDS_BAD_INSTALLATION, 1, "en 4", {15004, 10004}},
      // Language 12: 70004 is never asked for; English directly.
      {IDS_BAD_INSTALLATION, 12, "en 4", {10004}},
      // Nothing anywhere: both asked, null.
      {IDS_NOTHING_COPIED, 2, nullptr, {20005, 10005}},
      // Language 0 and no text: the same identifier twice, null.
      {IDS_GAME_RUNNING, 0, nullptr, {10006, 10006}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id + 5000u * c.wLanguage);
    g_askedIds.clear();
    const char* text = LoadMessageInLanguage(c.id, c.wLanguage);
    if (c.expectedText) {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.expectedText);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    EXPECT_EQ(g_askedIds, c.expectedAsked);
  }
}

}  // namespace
