// The times of the time steps: times.txt beside the grid file, and stepTime apart without it or
// when it cannot be used (one log line naming the file and the line).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/log_sink.h"
#include "dataset/step_times.h"
#include "tests/support/fixture.h"

namespace {

TEST(StepTimesTest, TimesComeFromTheFileOrStepTimeApart) {
  TempDir dir;
  CollectedLog log;
  // With no times.txt yet, time k is k * 0.5, so four steps give 0 to 1.5.
  EXPECT_EQ(readStepTimes(dir.path(), 4, 0.5, log), (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
  EXPECT_TRUE(log.lines.empty()) << "no file is no fault";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // read. Spaces, a tab, CRLF and a blank last line all have to count as plain separators.
  std::ofstream(dir.file("times.txt")) << "  0.0 0.1\n\t0.25\r\n1e3 \n\n";
  EXPECT_EQ(readStepTimes(dir.path() + "/", 4, 0.5, log), (std::vector<double>{0.0, 0.1, 0.25, 1000.0}));
  EXPECT_TRUE(log.lines.empty());
  // The sum 0.1 + 0.2 is 0.30000000000000004 as a double, so fewer than 17 significant digits
  // would read back as another value. The first time may be negative.
  ASSERT_TRUE(writeStepTimes(dir.path(), {-2.5, 1e-9, 0.1 + 0.2}));
  EXPECT_EQ(readStepTimes(dir.path(), 3, 1.0, log), (std::vector<double>{-2.5, 1e-9, 0.1 + 0.2}))
      << "written with every digit, read back to the bit";
  EXPECT_TRUE(log.lines.empty());
}

TEST(StepTimesTest, AFileThatCannotBeUsedIsNamedWithItsLineAndStepTimeTakesOver) {
  const struct {
    const char* name;
    // A std::string, because the NUL case holds 8 characters with the NUL among them; a plain C
    // string would end there.
    std::string text;
    int count;
    const char* message;
  } cases[] = {
      {"too few", "0\n1\n2\n", 4, "times.txt, line 3: 3 times for 4 time steps"},
      {"too many", "0 1\n2 3\n4\n", 4, "times.txt, line 3: more than the 4 times"},
      {"not increasing", "0\n1\n1\n2\n", 4, "times.txt, line 3: the times must increase strictly, but 1 follows 1"},
      {"decreasing", "0 2 1 3", 4, "times.txt, line 1: the times must increase strictly, but 1 follows 2"},
      {"a word", "0\n1\nlater\n3\n", 4, "times.txt, line 3: 'later' is not a number"},
      {"a glued unit", "0s 1s 2s 3s\n", 4, "times.txt, line 1: '0s' is not a number"},
      {"infinite", "0 1 2 inf\n", 4, "times.txt, line 1: 'inf' is not a number"},
      {"NaN", "0 nan 2 3\n", 4, "times.txt, line 1: 'nan' is not a number"},
      {"a NUL", std::string("0 1\0 2 3", 8), 4, "times.txt, line 1: '' is not a number"},
      {"empty", "", 2, "times.txt, line 1: 0 times for 2 time steps"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case truncates the file of the one before. Binary mode keeps the line ends and the NUL
    // byte as given.
    std::ofstream(dir.file("times.txt"), std::ios::binary) << c.text;
    CollectedLog log;
    const std::vector<double> times = readStepTimes(dir.path(), c.count, 2.0, log);
    ASSERT_EQ(times.size(), static_cast<std::size_t>(c.count));
    // None of the file's times survive a fault: "too few" holds 0, 1, 2 but yields 0, 2, 4, 6.
    for (int k = 0; k < c.count; ++k)
      EXPECT_EQ(times[k], 2.0 * k);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(c.message), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(dir.file("times.txt")), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("the time steps are 2 apart instead."), std::string::npos) << log.lines[0];
  }
}

TEST(StepTimesTest, AFileOfTheWrongKindOrSizeIsRefusedBeforeItIsRead) {
  TempDir dir;
  CollectedLog log;
  std::filesystem::create_directory(dir.file("times.txt"));
  EXPECT_EQ(readStepTimes(dir.path(), 2, 1.0, log), (std::vector<double>{0.0, 1.0}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("not a regular file"), std::string::npos) << log.lines[0];
  // The directory has to go first, or the stream below could not create a file of that name.
  std::filesystem::remove(dir.file("times.txt"));
  // One byte over the limit and nothing but blanks: had it been read, the complaint would be about
  // missing times, not the size.
  std::ofstream(dir.file("times.txt")) << std::string(kMaxStepTimesBytes + 1, ' ');
  EXPECT_EQ(readStepTimes(dir.path(), 2, 1.0, log), (std::vector<double>{0.0, 1.0}));
  // The log is shared by the whole test, so its lines add up.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find("larger than"), std::string::npos) << log.lines[1];
  // The limit grows with the steps: 150 000 times of 16 digits each take 2.6 MB.
  std::ofstream many(dir.file("times.txt"));
  many.precision(17);
  for (int k = 0; k < 150000; ++k)
    many << 1.0 + k * 0.1000000000000001 << '\n';
  // This stream outlives the read, so it must be closed to flush its last buffered times.
  many.close();
  const std::vector<double> times = readStepTimes(dir.path(), 150000, 1.0, log);
  EXPECT_EQ(log.lines.size(), 2u) << log.lines.back();
  ASSERT_EQ(times.size(), 150000u);
  // The last time is 1 + 149999 * 0.1, about 15000.9.
  EXPECT_GT(times[149999], 15000.0);
}

} // namespace
