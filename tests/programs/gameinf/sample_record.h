// The sample record shared by the gameinf tests: one set, two links, and
// texts with quotes, backslashes, control and Windows-1252 bytes.
#pragma once

#include <cstring>

#include "gameinfo/game_info.h"

// Zeroes the whole field, then copies at most N-1 bytes, so the last byte stays NUL and longer
// text is cut; with N=4, "abcdef" leaves "abc\0".
template <std::size_t N>
void SetSampleText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

inline bool FillSampleRecord(GameInfo& info) {
  info.Clear();
  GameInfoHeader& h = info._gameInfo;
  h.dwSize = kGameInfoHeaderSize;
  h.nReserved = -1;
  h.bFlags = 3;
  SetSampleText(h.szVersion, "Brenvick 1.0");
  SetSampleText(h.szGameExe, "brenvick.exe");
  SetSampleText(h.szGameClass, "BrenvickWnd");
  SetSampleText(h.szDestDir, "C:\\Spiele\\Brenvick");
  SetSampleText(h.szRelDir, "bin");
  SetSampleText(h.szLangDir, "lang");
  SetSampleText(h.szLangDef, "say \"hi\"\x01");
  h.dwMinorVer = 2;
  h.dwMajorVer = 1;
  h.dwBuildVer = 77;
  h.wLanguage = 1;
  h.bReserved1414[1] = 0xAB;
  SetSampleText(h.szReadMeFile, "Liesmich-\xE4\xF6\xFC.txt");
  h.dwSetsWord = 0x12345678;
  SetSampleText(h.szAddDestDir, "extra");
  // Both tables must exist before pSets[0] and pLinkInfo[0..1] are written below; the counts 1 and
  // 2 match those indices, and a failed allocation returns before either is touched.
  if (!info.AllocateTables(1, 2)) return false;
  h.pSets[0].dwBytes = 4096;
  h.pSets[0].dwFiles = 2;
  // memcpy with an explicit count, because strncpy would stop at the first NUL: "save" (4) + two
  // NULs (2) + "*.tmp" (5) = 11 bytes, and "*.tmp" starts at offset 6.
  std::memcpy(h.pSets[0].szExclude, "save\0\0*.tmp", 11);
  h.pSets[0].wExcludeLen = 11;
  h.pSets[0].wFileExclude = 6;
  h.pLinkInfo[0].bType = 1;
  SetSampleText(h.pLinkInfo[0].szName, "Brenvick \x80\x81");
  SetSampleText(h.pLinkInfo[0].szGroupName, "Quorvath");
  SetSampleText(h.pLinkInfo[0].szDescription, "tab\there\r\n");
  SetSampleText(h.pLinkInfo[0].szTarget, "bin\\brenvick.exe");
  h.pLinkInfo[1].bType = 2;
  return true;
}
