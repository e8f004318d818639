#pragma once

#include <string>
#include <utility>
#include <vector>

// What the command line asked for. No option: the interactive panel.
struct CommandLine {
  bool help = false;
  bool version = false;
  bool batch = false;                                    // --batch: display window without panel, then exit
  std::string load;                                      // --load NAME: dataset dat/NAME
  int frames = 1;                                        // --frames N (batch)
  std::string screenshot;                                // --screenshot FILE.png (batch)
  std::string exportStreamlines;                         // --export-streamlines FILE.vtk
  std::vector<std::pair<std::string, std::string>> sets; // --set FIELD=VALUE, in order
  std::string exportScene;                               // --export-scene DIR
  bool import = false;                                   // import SOURCE... --as NAME [options]
  std::vector<std::string> importArguments;              // everything after "import", as given
  std::string transfer;                                  // --transfer FILE: both bars from a saved file
  int sizeWidth = 0;                                     // --size WxH (batch): off-screen picture size, pixels
  int sizeHeight = 0;
  std::string movie; // --movie FILE.mp4|.webm|.gif (batch): every drawn frame, as a movie
  std::string exportPathlines;   // --export-pathlines FILE.vtk
  std::string exportStreaklines; // --export-streaklines FILE.vtk
  std::string exportFtle;        // --export-ftle FILE.vts
  std::string seeds;             // --seeds SEEDS.txt (pathlines, streaklines)
};

// Parses argv[1..argc-1]. Returns false with a one-line reason in `error`.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// Reads "WxH" (e.g. "3840x2160") into two whole numbers from 1 to 65535; false otherwise.
bool parseSize(const std::string& text, int& width, int& height);

// The usage text of --help.
std::string usageText();

constexpr const char* kTarnixVersion = "1.0";
