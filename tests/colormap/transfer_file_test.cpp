// Transfer-function files: exact round trips, and malformed files refused with the line named.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "colormap/transfer_file.h"
#include "tests/support/fixture.h"

namespace {

// Takes transfer functions through writing, reading and formatting, and feeds the parser and the
// file reader input they must refuse. The accepted cases compare points field by field with
// samePoints, mostly starting from the lists that sample builds. The refused cases compare the
// error text, which starts with the file's name and, for faults in the text itself, the line
// number. Tests that touch the disk each work in their own temporary directory.
bool samePoints(const std::vector<ControlPoint>& a, const std::vector<ControlPoint>& b) {
  // Sizes are compared first, so the loop can index b with a's positions.
  if (a.size() != b.size())
    return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].red != b[k].red || a[k].green != b[k].green || a[k].blue != b[k].blue || a[k].alpha != b[k].alpha ||
        a[k].position != b[k].position)
      return false;
  }
  return true;
}

TransferFunctions sample() {
  TransferFunctions f;
  // Two colour points share position 50, so a reader or writer that merged or reordered equal
  // positions would fail. One of them has alpha 4, which shows that a colour point's alpha is kept
  // too.
  f.color = {{255, 0, 0, 255, 0}, {0, 128, 255, 255, 50}, {1, 2, 3, 4, 50}, {0, 0, 0, 255, 100}};
  f.alpha = {{255, 255, 255, 0, 7}, {255, 255, 255, 200, 93}};
  return f;
}

TEST(TransferFileTest, RoundTripIsExactThroughAFile) {
  TempDir dir;
  const std::string path = dir.file("bars.tf");
  std::string error;
  // The second pass writes empty lists over the first pass's file, so points left over from the
  // old contents would show.
  for (const TransferFunctions& written : {sample(), TransferFunctions()}) {
    ASSERT_TRUE(writeTransferFile(path, written, error)) << error;
    TransferFunctions read;
    read.color = {{9, 9, 9, 9, 9}}; // replaced, not appended to
    ASSERT_TRUE(readTransferFile(path, read, error)) << error;
    EXPECT_TRUE(samePoints(read.color, written.color));
    EXPECT_TRUE(samePoints(read.alpha, written.alpha));
    // Formatting what was read must give the file byte for byte.
    EXPECT_EQ(formatTransferFunctions(read), readWholeFile(path));
  }
  // No temporary file is left beside it.
  EXPECT_EQ(readWholeFile(path + ".part"), "");
}

TEST(TransferFileTest, CommentsBlanksAndSpacingAreAccepted) {
  // The header need not be on the first physical line: a comment and a blank line come before it
  // here. Its line ends in \r\n, the others in \n.
  const std::string text = "# saved by hand\n\n  tarnix-transfer 1\r\ncolor 10  1 2 3 4\n\talpha 20 5 6 7 8  \n";
  TransferFunctions read;
  std::string error;
  ASSERT_TRUE(parseTransferFunctions(text, "hand.tf", read, error)) << error;
  ASSERT_EQ(read.color.size(), 1u);
  // The number after the kind is the position, then come red, green, blue and alpha.
  EXPECT_EQ(read.color[0].position, 10);
  EXPECT_EQ(read.color[0].alpha, 4);
  ASSERT_EQ(read.alpha.size(), 1u);
  EXPECT_EQ(read.alpha[0].blue, 7);
}

TEST(TransferFileTest, MalformedFilesAreRefusedWithFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string head = "tarnix-transfer 1\n";
  const Case cases[] = {
      {"empty", "", "f.tf:1: empty: no 'tarnix-transfer 1' line"},
      {"other file", "P3\n2 2\n", "f.tf:1: not a transfer-function file (the first line must be 'tarnix-transfer 1')"},
      {"newer version", "tarnix-transfer 2\n",
       "f.tf:1: not a transfer-function file (the first line must be 'tarnix-transfer 1')"},
      {"unknown kind", head + "colour 1 2 3 4 5\n", "f.tf:2: expected 'color' or 'alpha', not 'colour'"},
      {"too few", head + "color 50 255 0 0\n",
       "f.tf:2: missing alpha (a point is: color position red green blue alpha)"},
      {"too many", head + "# c\ncolor 50 255 0 0 255 9\n", "f.tf:3: unexpected '9' after the point"},
      {"position above 100", head + "alpha 101 0 0 0 0\n",
       "f.tf:2: position '101' is not a whole number from 0 to 100"},
      {"negative colour", head + "color 5 -1 0 0 0\n", "f.tf:2: red '-1' is not a whole number from 0 to 255"},
      {"decimal", head + "color 5 0 0.5 0 0\n", "f.tf:2: green '0.5' is not a whole number from 0 to 255"},
      {"huge number", head + "color 5 0 0 99999999999999999999 0\n",
       "f.tf:2: blue '99999999999999999999' is not a whole number from 0 to 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with points in both lists, so a parser that cleared or filled its output before
    // finding the fault would be caught.
    TransferFunctions kept = sample();
    std::string error;
    EXPECT_FALSE(parseTransferFunctions(c.text, "f.tf", kept, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(samePoints(kept.color, sample().color)); // unchanged
    EXPECT_TRUE(samePoints(kept.alpha, sample().alpha));
  }
}

TEST(TransferFileTest, TooManyPointsAndUnreadableFilesAreRefused) {
  std::string text = "tarnix-transfer 1\n";
  for (int k = 0; k <= kMaxTransferPoints; ++k)
    text += "alpha 1 2 3 4 5\n";
  TransferFunctions read;
  std::string error;
  EXPECT_FALSE(parseTransferFunctions(text, "many.tf", read, error));
  EXPECT_EQ(error, "many.tf:" + std::to_string(kMaxTransferPoints + 2) + ": more than 1000 points in one bar");

  TempDir dir;
  EXPECT_FALSE(readTransferFile(dir.file("missing.tf"), read, error));
  EXPECT_EQ(error, dir.file("missing.tf") + ": No such file or directory");
  EXPECT_FALSE(readTransferFile(dir.path(), read, error)); // a directory
  // Just the path prefix is checked; the reason that follows is left open.
  EXPECT_NE(error.find(dir.path() + ": "), std::string::npos);
  {
    // The inner block closes the stream, so all bytes are on disk before the read.
    std::ofstream big(dir.file("big.tf"), std::ios::binary);
    // The header's 18 bytes push the file over the limit. The rest is one long comment line, so
    // the size is the reason for refusal, not the syntax.
    big << "tarnix-transfer 1\n" << std::string(kMaxTransferFileBytes, '#');
  }
  EXPECT_FALSE(readTransferFile(dir.file("big.tf"), read, error));
  EXPECT_EQ(error, dir.file("big.tf") + ": larger than 1024 KiB, not a transfer-function file");
  {
    std::ofstream binary(dir.file("bin.tf"), std::ios::binary);
    // The explicit length of 20 keeps the two null bytes; without it the string would end at the
    // first one and hold just the header.
    binary << std::string("tarnix-transfer 1\n\0\0", 20);
  }
  EXPECT_FALSE(readTransferFile(dir.file("bin.tf"), read, error));
  EXPECT_EQ(error, dir.file("bin.tf") + ": binary data, not a transfer-function file");
  EXPECT_FALSE(writeTransferFile(dir.file("no/such/dir.tf"), sample(), error));
  // The message names the path asked for, not the temporary file beside it.
  EXPECT_EQ(error, dir.file("no/such/dir.tf") + ": No such file or directory");
}

} // namespace
