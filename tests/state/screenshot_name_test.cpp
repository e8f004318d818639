// The numbered screenshot names: the first free one from 0000, never beyond 9998.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "state/screenshot_name.h"
#include "tests/support/fixture.h"

namespace {

// Checks findScreenshotName first through a predicate that answers from a set of taken numbers,
// then against real files in a temporary working directory.
std::string numbered(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "MevraFramework%04d.png", n);
  return name;
}

TEST(ScreenshotNameTest, FirstFreeNumberIsTakenAndAllTakenEndsAt9998) {
  struct Case {
    const char* name;
    std::set<int> taken;
    std::string expected;
  };
  std::set<int> all;
  // 9999 is in the set too, so the last case expects 9998 although that name is itself taken.
  for (int n = 0; n <= 9999; ++n)
    all.insert(n);
  const Case cases[] = {
      {"none taken", {}, "MevraFramework0000.png"},
      {"first taken", {0}, "MevraFramework0001.png"},
      {"a gap is filled first", {0, 2}, "MevraFramework0001.png"},
      {"all taken", all, "MevraFramework9998.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int highestAsked = -1;
    std::string got = findScreenshotName([&](const char* name) {
      // The prefix is 14 characters long, so "MevraFramework0002.png" yields "0002" and n = 2.
      int n = std::stoi(std::string(name).substr(14, 4));
      highestAsked = std::max(highestAsked, n);
      return c.taken.count(n) > 0;
    });
    EXPECT_EQ(got, c.expected);
    EXPECT_LE(highestAsked, 9998) << "9999 is never tried";
  }
}

TEST(ScreenshotNameTest, LooksInTheWorkingDirectory) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  EXPECT_EQ(findScreenshotName(), numbered(0));
  // Each temporary stream closes at the end of its statement, so both files exist before the
  // lookup; with 0 and 2 taken, 1 is free.
  std::ofstream(numbered(0)) << "x";
  std::ofstream(numbered(2)) << "x";
  EXPECT_EQ(findScreenshotName(), numbered(1));
}

} // namespace
