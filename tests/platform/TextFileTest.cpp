/*
 * Checks that TextFile ends each line with CR LF, whether it came with LF, CR, CR LF or no line
 * end, and stops at the first NUL. Normalize is tested on bytes in memory, then Load on a file.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "platform/TextFile.h"

namespace {

// The name becomes part of the test name, so it must be unique and free of spaces. The bytes are a
// std::string so that they can hold a NUL.
struct LineCase {
  const char* name;
  std::string bytes;
  std::string text;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineRules : public testing::TestWithParam<LineCase> {};

TEST_P(LineRules, LinesJoinedWithCrLf) {
  const LineCase& c = GetParam();
  EXPECT_EQ(TextFile::Normalize(c.bytes.data(), c.bytes.size()), c.text);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRules,
    testing::Values(LineCase{"empty", "", ""}, LineCase{"noLineEnd", "v 1", "v 1\r\n"},
                    LineCase{"lf", "a\nb\n", "a\r\nb\r\n"}, LineCase{"cr", "a\rb", "a\r\nb\r\n"},
                    LineCase{"crlf", "a\r\nb\r\n", "a\r\nb\r\n"},
                    // LF CR is two line ends: an empty line between
                    LineCase{"lfcr", "a\n\rb", "a\r\n\r\nb\r\n"}, LineCase{"crcrlf", "a\r\r\nb", "a\r\n\r\nb\r\n"},
                    LineCase{"emptyLines", "\n\n", "\r\n\r\n"}, LineCase{"nulEndsText", "a\nb\0c\nd"s, "a\r\nb\r\n"},
                    LineCase{"nulFirst", "\0abc"s, ""}, LineCase{"tabAndHighBytesKept", "a\tb\xE9", "a\tb\xE9\r\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(TextFile, LoadAppliesTheSameRules) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.File("t.obj"), "v 1 2 3\rvn 0 0 1\n\0ignored"s);
  // Old content shows that Load replaces the string rather than appending to it.
  std::string text = "old";
  ASSERT_TRUE(TextFile::Load(dir.File("t.obj"), text));
  EXPECT_EQ(text, "v 1 2 3\r\nvn 0 0 1\r\n");
}

TEST(TextFile, MissingFileFails) {
  std::string text;
  EXPECT_FALSE(TextFile::Load("/nonexistent/file.obj", text));
}

}  // namespace
