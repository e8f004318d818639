#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// The program's folders in their order: a file includes headers of its own folder and of folders
// on lower levels only. Folders on one level are independent of each other. Written out here on
// its own, not taken from the build, so that a change of the order is a change of this table.
struct FolderLevel {
  const char* folder;
  int level;
};

constexpr FolderLevel kFolderOrder[] = {
    {"base", 0},        // small types and utilities every layer uses: Point3, bounded formatting, progress, log sink
    {"dataset", 1},     // grid, readers, channel store, nearest-vertex search
    {"colormap", 2},    // transfer functions, colour maps, backgrounds, glyph reader, shader program
    {"streamlines", 2}, // tracers, evenly spaced placement, streamline store, VTK export
    {"framework", 3},   // the Framework state, the display window, run modes, work on threads
    {"exchange", 4},    // import and scene export
    {"panel", 4},       // the control panel and main()
};

// Includes known to cross the order still (none now). Remove an entry when its include goes; an
// entry that no longer matches an include fails the test, so the list only shrinks.
const std::set<std::pair<std::string, std::string>> kKnownExceptions = {};

std::map<std::string, int> levels() {
  std::map<std::string, int> result;
  for (const FolderLevel& entry : kFolderOrder)
    result[entry.folder] = entry.level;
  return result;
}

// Every `#include "..."` of `text`, in order.
std::vector<std::string> quotedIncludes(const std::string& text) {
  static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]*)\")");
  std::vector<std::string> result;
  std::istringstream lines(text);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line))
    if (std::regex_search(line, match, includeLine))
      result.push_back(match[1]);
  return result;
}

// Why `include`, written in a file of folder `from`, breaks the order; "" when it does not.
// `isTreeFolder` tells whether a name is a folder at the top of the source tree.
template <typename IsTreeFolder>
std::string orderFault(const std::string& from, const std::string& include, const IsTreeFolder& isTreeFolder) {
  if (include.find("..") != std::string::npos)
    return "reaches outside its folder with '..'";
  const std::size_t slash = include.find('/');
  if (slash == std::string::npos)
    return ""; // a header beside the file, in its own folder
  const std::string to = include.substr(0, slash);
  const std::map<std::string, int> order = levels();
  const auto fromLevel = order.find(from);
  if (fromLevel == order.end())
    return "comes from " + from + "/, which has no place in the folder order";
  if (to == from)
    return "";
  const auto toLevel = order.find(to);
  if (toLevel == order.end())
    return isTreeFolder(to) ? to + "/ is not a program folder" : "";
  if (toLevel->second == fromLevel->second)
    return to + "/ is beside " + from + "/, not below it";
  if (toLevel->second > fromLevel->second)
    return to + "/ is above " + from + "/";
  return "";
}

const fs::path kSource = TARNIX_SOURCE_DIR;

bool isTreeFolder(const std::string& name) {
  return fs::is_directory(kSource / name);
}

TEST(FolderOrderTest, FaultsOfSingleIncludes) {
  struct Case {
    const char* name;
    const char* from;
    const char* include;
    bool allowed;
  };
  const Case cases[] = {
      {"own folder", "dataset", "dataset/grid.h", true},
      {"one level down", "dataset", "base/log_sink.h", true},
      {"two levels down", "framework", "dataset/dataset.h", true},
      {"top to bottom", "panel", "base/point3.h", true},
      {"header beside the file", "colormap", "legend.h", true},
      {"a library's header in quotes", "framework", "GL/glew.h", true},
      {"one level up", "dataset", "colormap/legend.h", false},
      {"bottom to top", "base", "panel/control_table.h", false},
      {"up to the Framework", "streamlines", "framework/framework.h", false},
      {"beside, colormap to streamlines", "colormap", "streamlines/tracer.h", false},
      {"beside, streamlines to colormap", "streamlines", "colormap/legend.h", false},
      {"beside, panel to exchange", "panel", "exchange/scene_export.h", false},
      {"a test helper", "framework", "tests/support/fixture.h", false},
      {"a parent path", "dataset", "../framework/framework.h", false},
      {"from an unknown folder", "shaders", "base/point3.h", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = orderFault(c.from, c.include, isTreeFolder);
    EXPECT_EQ(fault.empty(), c.allowed) << fault;
  }
}

TEST(FolderOrderTest, IncludesAreFoundOnTheirLinesOnly) {
  const std::string text = "#include \"a/b.h\"\n"
                           "  #  include \"c/d.h\" // indented\n"
                           "#include <e/f.h>\n"
                           "// #include \"g/h.h\" in a comment\n"
                           "const char* s = \"#include \\\"i/j.h\\\"\";\n";
  EXPECT_EQ(quotedIncludes(text), (std::vector<std::string>{"a/b.h", "c/d.h"}));
}

// Every folder the build compiles has a place in the order, and every folder of the order exists.
TEST(FolderOrderTest, TheOrderNamesEveryProgramFolder) {
  const std::string cmake = readWholeFile((kSource / "CMakeLists.txt").string());
  std::smatch match;
  ASSERT_TRUE(std::regex_search(cmake, match, std::regex(R"(set\(TARNIX_FOLDERS([^)]*)\))")));
  std::istringstream words(match[1].str());
  std::set<std::string> built;
  for (std::string word; words >> word;)
    built.insert(word);
  std::set<std::string> ordered;
  for (const FolderLevel& entry : kFolderOrder) {
    ordered.insert(entry.folder);
    EXPECT_TRUE(isTreeFolder(entry.folder)) << entry.folder;
  }
  EXPECT_EQ(built, ordered);
}

// Reads every source and header of the program folders and checks each folder-qualified include.
TEST(FolderOrderTest, EveryIncludeOfTheProgramPointsDownwards) {
  std::vector<std::string> faults;
  std::set<std::pair<std::string, std::string>> exceptionsSeen;
  int files = 0;
  for (const FolderLevel& entry : kFolderOrder) {
    const fs::path folder = kSource / entry.folder;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
      const std::string extension = item.path().extension().string();
      if (item.is_regular_file() && (extension == ".h" || extension == ".cpp"))
        paths.push_back(item.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      ++files;
      const std::string file = fs::relative(path, kSource).generic_string();
      for (const std::string& include : quotedIncludes(readWholeFile(path.string()))) {
        const std::string fault = orderFault(entry.folder, include, isTreeFolder);
        if (fault.empty())
          continue;
        if (kKnownExceptions.count({file, include}) != 0) {
          exceptionsSeen.insert({file, include});
          continue;
        }
        faults.push_back(file + " includes \"" + include + "\": " + fault);
      }
    }
  }
  EXPECT_GT(files, 50) << "the program's sources were not found below " << kSource;
  std::string report;
  for (const std::string& fault : faults)
    report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " includes break the folder order:\n" << report;
  for (const auto& exception : kKnownExceptions)
    EXPECT_EQ(exceptionsSeen.count(exception), 1u)
        << "known exception no longer needed, remove it: " << exception.first << " -> " << exception.second;
}

} // namespace
