/*
 * Checks that a write through OutputFile reaches its target only by a successful commit. The tests
 * open the object on a path in a fresh temporary folder, write through the stdio stream it hands
 * out, then commit, abandon or destroy it. Afterwards they compare the target's content and the
 * folder's whole listing, and for failures the message left in the error string.
 */
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// The ASSERT leaves only this helper: a test whose setup write fails records the failure but runs
// on.
void writeText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// Everything in `dir` but the names given.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& item : fs::directory_iterator(dir))
    names.push_back(item.path().filename().string());
  // directory_iterator gives names in no set order, so they are sorted to compare with a fixed
  // list. Hidden names are kept, which is how a leftover temporary file would show.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFileTest, AnEarlierFileStaysUntilTheNewOneIsCommitted) {
  TempDir dir;
  const std::string path = dir.file("out.vtk");
  writeText(path, "old and complete\n");
  OutputFile out(path);
  std::string error;
  ASSERT_TRUE(out.open(error)) << error;
  std::fputs("new, half", out.stream());
  EXPECT_EQ(readWholeFile(path), "old and complete\n") << "the write goes aside";
  // rfind at position 0 tests for a prefix only, so the rest of the temporary name stays open. The
  // file is hidden and lies in the target's own folder.
  EXPECT_EQ(out.temporaryPath().rfind(dir.path() + "/.out.vtk.", 0), 0u) << out.temporaryPath();
  std::fputs(" and whole\n", out.stream());
  ASSERT_TRUE(out.commit(error)) << error;
  EXPECT_EQ(readWholeFile(path), "new, half and whole\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.vtk"}) << "no temporary file is left";
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "the file is readable as any file the program writes";
}

TEST(OutputFileTest, AnAbandonedWriteLeavesNothing) {
  struct Case {
    const char* name;
    bool earlierFile;
    bool explicitAbandon; // else the object just goes
  };
  const Case cases[] = {{"abandoned, no earlier file", false, true},
                        {"destroyed, no earlier file", false, false},
                        {"destroyed over an earlier file", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("scene.pvd");
    if (c.earlierFile)
      writeText(path, "earlier\n");
    {
      // The inner block ends the object's life before the folder is listed, so the cases without
      // an explicit abandon exercise the destructor.
      OutputFile out(path);
      std::string error;
      ASSERT_TRUE(out.open(error)) << error;
      std::fputs("partial", out.stream());
      if (c.explicitAbandon)
        out.abandon();
    }
    EXPECT_EQ(entries(dir.path()), c.earlierFile ? std::vector<std::string>{"scene.pvd"} : std::vector<std::string>{});
    if (c.earlierFile)
      EXPECT_EQ(readWholeFile(path), "earlier\n");
  }
}

TEST(OutputFileTest, FailuresNameThePathAndTheReason) {
  TempDir dir;
  std::string error;
  OutputFile missingFolder(dir.file("no/such/folder/out.vtk"));
  EXPECT_FALSE(missingFolder.open(error));
  EXPECT_EQ(error, "cannot write '" + dir.file("no/such/folder/out.vtk") + "': No such file or directory");

  // A file that cannot be renamed into place: the path is a folder that holds something.
  fs::create_directory(dir.file("taken"));
  writeText(dir.file("taken/inside"), "x");
  OutputFile ontoFolder(dir.file("taken"));
  ASSERT_TRUE(ontoFolder.open(error)) << error;
  std::fputs("data", ontoFolder.stream());
  EXPECT_FALSE(ontoFolder.commit(error));
  // Only the start of the message is fixed; the system's reason for the refused rename is left
  // open.
  EXPECT_EQ(error.rfind("cannot write '" + dir.file("taken") + "': ", 0), 0u) << error;
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"taken"}) << "the temporary file is removed";

  OutputFile neverOpened(dir.file("x"));
  EXPECT_FALSE(neverOpened.commit(error));
}

TEST(OutputFileTest, AFullDiskIsAFailedCommit) {
  // /dev/full takes an open and refuses every write: the stand-in for a full disk. The temporary
  // file is made in a real folder, so the stream is swapped for one on /dev/full.
  TempDir dir;
  const std::string path = dir.file("lines.vtk");
  writeText(path, "earlier\n");
  OutputFile out(path);
  std::string error;
  ASSERT_TRUE(out.open(error)) << error;
  ASSERT_NE(std::freopen("/dev/full", "wb", out.stream()), nullptr);
  // These 100000 bytes exceed a usual stdio buffer, so writes already fail inside the loop, where
  // nobody looks at the results; commit has to report the failure all the same.
  for (int i = 0; i < 10000; ++i)
    std::fputs("0123456789", out.stream());
  EXPECT_FALSE(out.commit(error));
  EXPECT_EQ(error, "cannot write '" + path + "': No space left on device");
  EXPECT_EQ(readWholeFile(path), "earlier\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"lines.vtk"});
}

} // namespace
