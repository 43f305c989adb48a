#include "common/text_string.h"

#include <gtest/gtest.h>

// Smoke test until the full TextString suite lands.
TEST(TextStringSmoke, EnsureTrailingSeparatorOnEmpty) {
  TextString text;
  // An empty string becomes the one-byte text "\".
  text.EnsureTrailingSeparator();
  EXPECT_STREQ("\\", text.GetText());
}
