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

// The program's folders and the folders each one's files may include besides its own. Written out
// here on its own, not taken from the build, so that a change of the order is a change of this
// table. The folders form layers: every list holds the lists of the folders it names, and no
// folder reaches itself through another. What a folder's files may include of libraries follows
// its kind: core code no GL, GLUT, DevIL or FLTK header, GL code no FLTK header.
enum class Kind { Core, Gl, Ui };

struct Folder {
  const char* name;
  Kind kind;
  const char* mainHeader; // opens with what the folder holds and what it may include
  std::set<std::string> mayInclude;
};

const std::vector<Folder>& folderOrder() {
  static const std::set<std::string> core = {"compute", "state",   "colormap", "streamlines",
                                             "flow",    "dataset", "movie",    "base"};
  static const std::vector<Folder> folders = {
      {"base", Kind::Core, "base/point3.h", {}},
      {"movie", Kind::Core, "movie/movie_writer.h", {"base"}},
      {"dataset", Kind::Core, "dataset/dataset.h", {"base"}},
      {"colormap", Kind::Core, "colormap/transfer_function.h", {"dataset", "base"}},
      {"streamlines", Kind::Core, "streamlines/streamline_store.h", {"dataset", "base"}},
      {"flow", Kind::Core, "flow/velocity_sampler.h", {"dataset", "base"}},
      {"state", Kind::Core, "state/framework.h", {"colormap", "streamlines", "flow", "dataset", "movie", "base"}},
      {"exchange", Kind::Core, "exchange/scene_export.h", {"streamlines", "dataset", "base"}},
      {"compute",
       Kind::Core,
       "compute/step_schedule.h",
       {"state", "colormap", "streamlines", "flow", "dataset", "movie", "base"}},
      {"gpu", Kind::Gl, "gpu/shader_program.h", core},
      {"controls", Kind::Core, "controls/control_table.h", core},
      {"render",
       Kind::Gl,
       "render/frame.h",
       {"gpu", "compute", "state", "colormap", "streamlines", "flow", "dataset", "movie", "base"}},
      {"display",
       Kind::Gl,
       "display/display_window.h",
       {"render", "gpu", "compute", "state", "colormap", "streamlines", "flow", "dataset", "movie", "base"}},
      {"panel",
       Kind::Ui,
       "panel/tarnix_dlg.h",
       {"display", "controls", "render", "gpu", "compute", "state", "colormap", "streamlines", "flow", "dataset", "movie",
        "base"}},
      {"app",
       Kind::Core,
       "app/run_modes.h",
       {"panel", "display", "controls", "render", "gpu", "compute", "state", "exchange", "colormap", "streamlines",
        "flow", "dataset", "movie", "base"}},
  };
  return folders;
}

const Folder* findFolder(const std::string& name) {
  for (const Folder& folder : folderOrder())
    if (folder.name == name)
      return &folder;
  return nullptr;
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
  const Folder* source = findFolder(from);
  if (source == nullptr)
    return "comes from " + from + "/, which has no place in the folder order";
  if (to == from)
    return "";
  const Folder* target = findFolder(to);
  if (target == nullptr)
    return isTreeFolder(to) ? to + "/ is not a program folder" : "";
  if (source->mayInclude.count(to) != 0)
    return "";
  if (target->mayInclude.count(from) != 0)
    return to + "/ is above " + from + "/";
  return to + "/ is beside " + from + "/, not below it";
  return "";
}

// Why `text` (a source file of a folder of kind `kind`) may not include a library header it
// includes; "" when it includes none it may not.
std::string libraryFault(Kind kind, const std::string& text) {
  static const std::regex libraryInclude(R"(^\s*#\s*include\s*<((GL|IL|FL)/[^>]*)>)");
  std::istringstream lines(text);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, match, libraryInclude))
      continue;
    const std::string library = match[2];
    if (kind == Kind::Core)
      return "core code includes <" + match[1].str() + ">";
    if (kind == Kind::Gl && library == "FL")
      return "GL code includes <" + match[1].str() + ">";
  }
  return "";
}

// The folders a main header's opening says it may include: the names ending in '/' of the
// sentence that begins with "May include:" in the comment block right after `#pragma once`.
// `opening` receives that block's first line.
std::set<std::string> statedIncludes(const std::string& text, std::string& opening) {
  std::istringstream lines(text);
  std::string line;
  std::string block;
  bool started = false;
  while (std::getline(lines, line)) {
    if (!started && (line == "#pragma once" || line.empty()))
      continue;
    if (line.rfind("// ", 0) != 0)
      break;
    if (!started)
      opening = line;
    started = true;
    block += line.substr(3) + " ";
  }
  std::set<std::string> folders;
  const std::size_t from = block.find("May include:");
  if (from == std::string::npos)
    return folders;
  const std::string sentence = block.substr(from, block.find('.', from) - from);
  static const std::regex folderName(R"(([a-z]+)/)");
  for (std::sregex_iterator it(sentence.begin(), sentence.end(), folderName), end; it != end; ++it)
    folders.insert((*it)[1]);
  return folders;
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
      {"two levels down", "compute", "dataset/dataset.h", true},
      {"top to bottom", "app", "base/point3.h", true},
      {"main starts the panel", "app", "panel/panel_app.h", true},
      {"drawing uses GL resources", "render", "gpu/shader_program.h", true},
      {"header beside the file", "colormap", "legend.h", true},
      {"a library's header in quotes", "gpu", "GL/glew.h", true},
      {"one level up", "dataset", "colormap/legend.h", false},
      {"bottom to top", "base", "controls/control_table.h", false},
      {"up to the state", "streamlines", "state/framework.h", false},
      {"computation up to drawing", "compute", "render/frame.h", false},
      {"GL resources up to the window", "gpu", "display/display_window.h", false},
      {"the panel up to main", "panel", "app/command_line.h", false},
      {"beside, colormap to streamlines", "colormap", "streamlines/tracer.h", false},
      {"beside, streamlines to flow", "streamlines", "flow/integrator.h", false},
      {"the state reads the flow's types", "state", "flow/integrator.h", true},
      {"beside, state to exchange", "state", "exchange/scene_export.h", false},
      {"beside, controls to gpu", "controls", "gpu/gl_limits.h", false},
      {"the window records a movie", "display", "movie/movie_writer.h", true},
      {"the encoder up to the state", "movie", "state/framework.h", false},
      {"the state knows the movie's limits", "state", "movie/movie_format.h", true},
      {"beside, dataset to movie", "dataset", "movie/movie_format.h", false},
      {"a test helper", "state", "tests/support/fixture.h", false},
      {"a parent path", "dataset", "../state/framework.h", false},
      {"from an unknown folder", "shaders", "base/point3.h", false},
      {"from the old catch-all", "framework", "base/point3.h", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = orderFault(c.from, c.include, isTreeFolder);
    EXPECT_EQ(fault.empty(), c.allowed) << fault;
  }
}

TEST(FolderOrderTest, LibraryHeadersFollowTheFoldersKind) {
  struct Case {
    const char* name;
    Kind kind;
    const char* text;
    bool allowed;
  };
  const Case cases[] = {
      {"core with the standard library", Kind::Core, "#include <vector>\n#include \"base/point3.h\"\n", true},
      {"core with GL", Kind::Core, "#include <GL/glew.h>\n", false},
      {"core with DevIL", Kind::Core, "  #  include <IL/il.h>\n", false},
      {"core with FLTK", Kind::Core, "#include <FL/Fl.H>\n", false},
      {"GL with GLUT", Kind::Gl, "#include <GL/freeglut.h>\n", true},
      {"GL with FLTK", Kind::Gl, "#include <FL/Fl_Window.H>\n", false},
      {"toolkit with FLTK", Kind::Ui, "#include <FL/Fl.H>\n", true},
      {"core with GL in a comment only", Kind::Core, "// #include <GL/gl.h>\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = libraryFault(c.kind, c.text);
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

TEST(FolderOrderTest, AMainHeadersOpeningIsRead) {
  std::string opening;
  const std::set<std::string> stated =
      statedIncludes("#pragma once\n\n// state/: the Framework.\n// May include: colormap/, base/. Not\n"
                     "// streamlines/ here.\n\n// The next block: dataset/.\n#include <string>\n",
                     opening);
  EXPECT_EQ(opening, "// state/: the Framework.");
  EXPECT_EQ(stated, (std::set<std::string>{"colormap", "base"}));
  EXPECT_TRUE(statedIncludes("#pragma once\n\n#include <string>\n// May include: base/.\n", opening).empty())
      << "a sentence after the opening block is not the opening";
}

// Every folder the build compiles has a place and a kind in the order, and every folder of the
// order exists. The build's libraries of each kind are the table's folders of that kind.
TEST(FolderOrderTest, TheOrderNamesEveryProgramFolder) {
  const std::string cmake = readWholeFile((kSource / "CMakeLists.txt").string());
  auto listOf = [&cmake](const std::string& variable) {
    std::smatch match;
    std::set<std::string> words;
    if (!std::regex_search(cmake, match, std::regex("set\\(" + variable + "([^)]*)\\)")))
      return words;
    std::istringstream text(match[1].str());
    for (std::string word; text >> word;)
      words.insert(word);
    return words;
  };
  std::set<std::string> ordered;
  std::map<Kind, std::set<std::string>> byKind;
  for (const Folder& entry : folderOrder()) {
    ordered.insert(entry.name);
    byKind[entry.kind].insert(entry.name);
    EXPECT_TRUE(isTreeFolder(entry.name)) << entry.name;
  }
  EXPECT_EQ(listOf("TARNIX_FOLDERS"), ordered);
  EXPECT_EQ(listOf("TARNIX_CORE_FOLDERS"), byKind[Kind::Core]);
  EXPECT_EQ(listOf("TARNIX_GL_FOLDERS"), byKind[Kind::Gl]);
  EXPECT_EQ(listOf("TARNIX_UI_FOLDERS"), byKind[Kind::Ui]);
  // A top-level folder with sources of its own is in the table, unless it holds tests, benchmarks,
  // fuzz targets or helper programs.
  const std::set<std::string> notProgram = {"tests", "bench", "fuzz", "tools"};
  for (const fs::directory_entry& top : fs::directory_iterator(kSource)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || notProgram.count(name) != 0 || ordered.count(name) != 0)
      continue;
    for (const fs::directory_entry& item : fs::directory_iterator(top.path())) {
      const std::string extension = item.path().extension().string();
      EXPECT_FALSE(item.is_regular_file() && (extension == ".h" || extension == ".cpp"))
          << name << "/ holds " << item.path().filename().string() << " but has no place in the order";
    }
  }
}

// Reads every source and header of the program folders and checks each folder-qualified include
// and each library header against the order.
TEST(FolderOrderTest, EveryIncludeOfTheProgramPointsDownwards) {
  std::vector<std::string> faults;
  int files = 0;
  for (const Folder& entry : folderOrder()) {
    const fs::path folder = kSource / entry.name;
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
      const std::string text = readWholeFile(path.string());
      for (const std::string& include : quotedIncludes(text)) {
        const std::string fault = orderFault(entry.name, include, isTreeFolder);
        if (!fault.empty())
          faults.push_back(file + " includes \"" + include + "\": " + fault);
      }
      const std::string library = libraryFault(entry.kind, text);
      if (!library.empty())
        faults.push_back(file + ": " + library);
    }
  }
  EXPECT_GT(files, 50) << "the program's sources were not found below " << kSource;
  std::string report;
  for (const std::string& fault : faults)
    report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " includes break the folder order:\n" << report;
}

// Each folder's main header opens with what the folder holds ("// NAME/: ...") and the folders it
// may include, as the table has them.
TEST(FolderOrderTest, EachMainHeaderSaysWhatItsFolderHoldsAndMayInclude) {
  for (const Folder& entry : folderOrder()) {
    SCOPED_TRACE(entry.mainHeader);
    const fs::path header = kSource / entry.mainHeader;
    ASSERT_TRUE(fs::is_regular_file(header));
    std::string opening;
    const std::set<std::string> stated = statedIncludes(readWholeFile(header.string()), opening);
    EXPECT_EQ(opening.rfind(std::string("// ") + entry.name + "/: ", 0), 0u) << opening;
    EXPECT_EQ(stated, entry.mayInclude);
  }
}

// The table is a layering: a folder may include what the folders it includes may, names only
// folders of the table, and never reaches itself.
TEST(FolderOrderTest, TheOrderIsLayered) {
  for (const Folder& entry : folderOrder()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.mayInclude.count(entry.name), 0u);
    for (const std::string& lower : entry.mayInclude) {
      const Folder* below = findFolder(lower);
      ASSERT_NE(below, nullptr) << lower;
      EXPECT_EQ(below->mayInclude.count(entry.name), 0u) << lower << "/ and " << entry.name << "/ include each other";
      for (const std::string& further : below->mayInclude)
        EXPECT_EQ(entry.mayInclude.count(further), 1u) << "through " << lower << "/: " << further << "/";
    }
  }
}

} // namespace
