/*
 * Turns the program's arguments into a CommandLine, or refuses them with a one-line reason.
 * parseCommandLine first reads the options from left to right and checks their values one at a
 * time, then checks which options may stand together and which need another one beside them. The
 * second part relies on the first: an empty string there means that the option was not given. Help
 * and version return between the two parts, and an import line returns before either.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "colormap/colormap_presets.h"
#include "movie/movie_format.h"
#include "state/settings_table.h"

namespace {

// The text must be longer than the suffix, so a bare ".png" is refused: a name has to stand before
// the ending. The same test keeps text.size() - n from wrapping below zero. Case counts, so
// "a.PNG" does not end in ".png".
bool endsWith(const std::string& text, const char* suffix) {
  std::size_t n = std::strlen(suffix);
  return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

} // namespace

bool parseSize(const std::string& text, int& width, int& height) {
  const std::string::size_type x = text.find('x');
  // "x480" and "640x" fail here because one side is empty. The longest size in range without
  // leading zeros, "65535x65535", has 11 characters; the limit also leaves at most 9 digits to a
  // number, which strtol can read without overflow.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || text.size() > 11)
    return false;
  int parts[2];
  const std::string words[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int k = 0; k < 2; ++k) {
    // strtol alone would accept a sign or leading blanks and stop quietly at the first other
    // character. A second 'x', as in "1x2x3", lands in the second word and fails here.
    if (words[k].find_first_not_of("0123456789") != std::string::npos)
      return false;
    const long v = std::strtol(words[k].c_str(), nullptr, 10);
    if (v < 1 || v > 65535)
      return false;
    parts[k] = static_cast<int>(v);
  }
  // Set after both halves have passed, so a refused text leaves the caller's values as they were.
  width = parts[0];
  height = parts[1];
  return true;
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  // Starts from the defaults, so a reused object carries nothing over. After a refusal it may hold
  // the options read so far.
  out = CommandLine();
  // "import" takes the rest of the line as it stands: the importer parses its own options.
  if (argc > 1 && std::strcmp(argv[1], "import") == 0) {
    out.import = true;
    // The word counts as a mode in first place only; where a later option is expected it is
    // refused as unknown. With nothing after it, both pointers are equal and the list stays empty.
    out.importArguments.assign(argv + 2, argv + argc);
    return true;
  }
  for (int k = 1; k < argc; ++k) {
    std::string option = argv[k];
    // Moves k past the value, so the loop does not read it again as an option. The next argument
    // is taken whatever it looks like: "--load --batch" asks for a dataset named "--batch".
    auto takeValue = [&](std::string& value) {
      if (k + 1 >= argc) {
        error = "option " + option + " needs a value";
        return false;
      }
      value = argv[++k];
      return true;
    };
    std::string value;
    if (option == "--help" || option == "-h") {
      out.help = true;
    } else if (option == "--version") {
      out.version = true;
    } else if (option == "--batch") {
      out.batch = true;
    } else if (option == "--load") {
      if (!takeValue(out.load))
        return false;
      // The name has to stay one directory directly below dat, so a slash and the two dot names,
      // which lead elsewhere, are refused.
      if (out.load.empty() || out.load.find('/') != std::string::npos || out.load == "." || out.load == "..") {
        error = "--load takes the name of a directory below dat, not '" + out.load + "'";
        return false;
      }
    } else if (option == "--frames") {
      if (!takeValue(value))
        return false;
      errno = 0;
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      // An empty value needs its own test, since strtol leaves end on the closing zero there as
      // well. "12a" fails on *end, and a number too large for long fails on errno, which is why
      // errno is cleared first. The upper limit keeps the cast to int exact.
      if (value.empty() || *end != '\0' || errno != 0 || n < 1 || n > 1000000) {
        error = "--frames takes a whole number from 1 to 1000000, not '" + value + "'";
        return false;
      }
      out.frames = static_cast<int>(n);
    } else if (option == "--screenshot") {
      if (!takeValue(out.screenshot))
        return false;
      if (!endsWith(out.screenshot, ".png")) {
        error = "--screenshot takes a file name ending in .png, not '" + out.screenshot + "'";
        return false;
      }
    } else if (option == "--export-streamlines") {
      if (!takeValue(out.exportStreamlines))
        return false;
      if (!endsWith(out.exportStreamlines, ".vtk")) {
        error = "--export-streamlines takes a file name ending in .vtk, not '" + out.exportStreamlines + "'";
        return false;
      }
    } else if (option == "--export-pathlines" || option == "--export-streaklines" || option == "--export-ftle") {
      // Binding the field that belongs to the option lets the three exports share one branch;
      // takeValue then writes straight into it.
      std::string& file = option == "--export-pathlines"     ? out.exportPathlines
                          : option == "--export-streaklines" ? out.exportStreaklines
                                                             : out.exportFtle;
      if (!takeValue(file))
        return false;
      const char* suffix = option == "--export-ftle" ? ".vts" : ".vtk";
      if (!endsWith(file, suffix)) {
        error = option + " takes a file name ending in " + suffix + ", not '" + file + "'";
        return false;
      }
    } else if (option == "--seeds") {
      if (!takeValue(out.seeds))
        return false;
      if (out.seeds.empty()) {
        error = "--seeds takes the name of a seed file";
        return false;
      }
    } else if (option == "--export-scene") {
      if (!takeValue(out.exportScene))
        return false;
      if (out.exportScene.empty()) {
        error = "--export-scene takes a directory name";
        return false;
      }
    } else if (option == "--transfer") {
      if (!takeValue(out.transfer))
        return false;
      if (out.transfer.empty()) {
        error = "--transfer takes the name of a transfer-function file";
        return false;
      }
    } else if (option == "--size") {
      if (!takeValue(value))
        return false;
      if (!parseSize(value, out.sizeWidth, out.sizeHeight)) {
        error = "--size takes WIDTHxHEIGHT in pixels, each 1 to 65535 (e.g. 3840x2160), not '" + value + "'";
        return false;
      }
    } else if (option == "--movie") {
      if (!takeValue(out.movie))
        return false;
      if (movieFormatOf(out.movie) == MovieFormat::Unknown) {
        error = "--movie takes a file name ending in " + std::string(movieExtensions()) + ", not '" + out.movie + "'";
        return false;
      }
    } else if (option == "--set") {
      if (!takeValue(value))
        return false;
      std::string::size_type eq = value.find('=');
      // Splits at the first '=', so "a=b=c" gives the field "a" and the value "b=c". An empty
      // value passes here, an empty field name does not. Whether the field exists is decided when
      // main applies the pair.
      if (eq == std::string::npos || eq == 0) {
        error = "--set takes FIELD=VALUE, not '" + value + "'";
        return false;
      }
      out.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else {
      error = "unknown option '" + option + "' (see --help)";
      return false;
    }
  }
  // Asking for help or the version needs no complete run, so "--batch --help" passes without
  // --load. An unknown option or bad value has already been refused above.
  if (out.help || out.version)
    return true;
  if (out.batch && !out.exportStreamlines.empty()) {
    error = "--batch and --export-streamlines do not go together";
    return false;
  }
  if (!out.exportScene.empty() && (out.batch || !out.exportStreamlines.empty())) {
    // --batch and --export-streamlines cannot both be set here, because the check before this one
    // has returned, so naming one of them is enough.
    error =
        std::string("--export-scene and ") + (out.batch ? "--batch" : "--export-streamlines") + " do not go together";
    return false;
  }
  if (!out.exportScene.empty() && out.load.empty()) {
    error = "--export-scene needs --load NAME";
    return false;
  }
  if ((out.batch || !out.exportStreamlines.empty()) && out.load.empty()) {
    error = std::string(out.batch ? "--batch" : "--export-streamlines") + " needs --load NAME";
    return false;
  }
  // The flow's exports: one run each, alone, with a dataset; pathlines and streaklines with seeds.
  const struct {
    const char* option;
    // An empty string marks a run that was not asked for. --batch has no file, so "on" stands in
    // for one. That temporary lives as long as the array, because brace initialisation of an
    // aggregate extends it for a reference member.
    const std::string& file;
  } runs[] = {{"--batch", out.batch ? std::string("on") : std::string()},
              {"--export-streamlines", out.exportStreamlines},
              {"--export-scene", out.exportScene},
              {"--export-pathlines", out.exportPathlines},
              {"--export-streaklines", out.exportStreaklines},
              {"--export-ftle", out.exportFtle}};
  // Picks the first flow export given. If there are two, the loop below finds the other: with
  // pathlines and FTLE, flowRun is "--export-pathlines" and the --export-ftle entry triggers the
  // refusal.
  const char* flowRun = !out.exportPathlines.empty()     ? "--export-pathlines"
                        : !out.exportStreaklines.empty() ? "--export-streaklines"
                        : !out.exportFtle.empty()        ? "--export-ftle"
                                                         : nullptr;
  if (flowRun != nullptr) {
    for (const auto& run : runs) {
      if (!run.file.empty() && std::strcmp(run.option, flowRun) != 0) {
        error = std::string(flowRun) + " and " + run.option + " do not go together";
        return false;
      }
    }
    if (out.load.empty()) {
      error = std::string(flowRun) + " needs --load NAME";
      return false;
    }
    // The loop has ruled out a second run, so a non-empty exportFtle means that FTLE is the run.
    // It works on a lattice and takes no seeds.
    const bool needsSeeds = out.exportFtle.empty();
    if (needsSeeds && out.seeds.empty()) {
      error = std::string(flowRun) + " needs --seeds SEEDS.txt (one seed 'x y' per line)";
      return false;
    }
  }
  // Also refuses --seeds beside --export-ftle, --batch or the panel, where nothing would read
  // them.
  if (!out.seeds.empty() && out.exportPathlines.empty() && out.exportStreaklines.empty()) {
    error = "--seeds goes with --export-pathlines or --export-streaklines";
    return false;
  }
  // Compares with the defaults of CommandLine. The width alone tells whether --size was given,
  // because parseSize sets both sides and accepts nothing below 1.
  if (!out.batch && (!out.screenshot.empty() || out.frames != 1 || out.sizeWidth != 0 || !out.movie.empty())) {
    error = "--frames, --screenshot, --size and --movie go with --batch";
    return false;
  }
  return true;
}

std::string usageText() {
  // The field and colour map names at the end are fetched by call, so this text needs no edit when
  // those lists change. The options above are typed by hand and have to be kept in step with
  // parseCommandLine.
  return "usage:\n"
         "  tarnix                         control panel; datasets listed from ./dat\n"
         "  tarnix --load NAME             control panel, and dat/NAME loaded at once\n"
         "  tarnix --batch --load NAME [--frames N] [--screenshot FILE.png] [--size WxH] [--movie FILE]\n"
         "         [--set FIELD=VALUE ...]\n"
         "                                 no panel: load, draw N frames, save the last one, exit;\n"
         "                                 --size draws off-screen at WxH pixels (e.g. 3840x2160);\n"
         "                                 --movie records every frame drawn as FILE.mp4 (H.264), FILE.webm\n"
         "                                 (VP9) or FILE.gif, at movieFps frames per second (--set movieFps=25)\n"
         "  tarnix --load NAME --export-streamlines FILE.vtk [--set FIELD=VALUE ...]\n"
         "                                 no window: load, compute the streamlines, write them, exit\n"
         "  tarnix --load NAME --export-scene DIR [--set FIELD=VALUE ...]\n"
         "                                 no window: write the dataset and its streamlines as DIR/NAME.pvd\n"
         "                                 with one .vts and one .vtp per time step (for ParaView)\n"
         "  tarnix --load NAME --export-pathlines FILE.vtk --seeds SEEDS.txt [--set pathStart=T0] [--set pathEnd=T1]\n"
         "                                 no window: pathlines of the seeds (one 'x y' per line) from T0 to T1\n"
         "  tarnix --load NAME --export-streaklines FILE.vtk --seeds SEEDS.txt [--set releaseInterval=DT ...]\n"
         "                                 no window: streaklines of the seeds, a particle released every DT\n"
         "  tarnix --load NAME --export-ftle FILE.vts [--set ftleStart=T0] [--set ftleDuration=T]\n"
         "                                 [--set ftleResolution=NIxNJ]\n"
         "                                 no window: FTLE on a lattice over the domain (T < 0: backward)\n"
         "  tarnix import SOURCE... --as NAME [options]\n"
         "                                 VTK (.pvd, .vts, .vtr, .vti, .vtk; .vtu, .vtm.series resampled) or\n"
         "                                 NetCDF files into dat/NAME\n"
         "                                 (tarnix import --help for the options)\n"
         "  tarnix ... --transfer FILE     colour and alpha bars from a saved file, after every load\n"
         "  tarnix --help | --version\n"
         "fields for --set: " +
         settableFieldNames() + "\n" + "colour maps for --set colormap=NAME: " + colormapNames() + "\n";
}
