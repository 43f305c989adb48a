// POSIX message boxes and message queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(UiPosix, MessageBoxPrintsCaptionThenTextAsUtf8) {
  const platform::Ops& os = platform::NativeOps();
  testing::internal::CaptureStdout();
  os.showMessageBox("Das Update hat 3 Dateien aktualisiert.\r\nFertig \x80\r\n",
                    "Gr\xFC\xDF"
                    "e",
                    platform::kMbOk | platform::kMbIconWarning, true);
  std::string out = testing::internal::GetCapturedStdout();
  // The caption on its own line, then the text with CR LF turned into LF,
  // Windows-1252 turned into UTF-8, and a closing newline.
  EXPECT_EQ(
      "Gr\xC3\xBC\xC3\x9F"
      "e\n"
      "Das Update hat 3 Dateien aktualisiert.\nFertig \xE2\x82\xAC\n\n",
      out);
}

TEST(UiPosix, ThereIsNoMessageQueue) {
  // Nothing is ever waiting to be dispatched.
  EXPECT_FALSE(platform::NativeOps().dispatchOneMessage());
}

}  // namespace
