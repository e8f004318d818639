// The command-line forms of the import and the scene export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_modes.h"

namespace {

bool parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
  args.insert(args.begin(), "tarnix");
  return parseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(ExchangeCommandLine, ImportTakesTheRestOfTheLineAsItStands) {
  CommandLine cl;
  std::string error;
  // Options of the program after "import" belong to the importer, and so does text a shell
  // would act on: each argument goes over whole.
  ASSERT_TRUE(parse({"import", "a b.nc", "--as", "x;y", "--load", "--help", "$(z)"}, cl, error)) << error;
  EXPECT_TRUE(cl.import);
  EXPECT_FALSE(cl.help);
  EXPECT_TRUE(cl.load.empty());
  EXPECT_EQ(cl.importArguments, (std::vector<std::string>{"a b.nc", "--as", "x;y", "--load", "--help", "$(z)"}));

  ASSERT_TRUE(parse({"import"}, cl, error)) << error;
  EXPECT_TRUE(cl.import);
  EXPECT_TRUE(cl.importArguments.empty());

  // "import" anywhere but first is no subcommand.
  EXPECT_FALSE(parse({"--load", "v", "import"}, cl, error));
  EXPECT_FALSE(cl.import);
}

TEST(ExchangeCommandLine, ExportSceneNeedsALoadAndGoesAlone) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(parse({"--load", "vortex", "--export-scene", "out dir", "--set", "dsep=0.3"}, cl, error)) << error;
  EXPECT_EQ(cl.exportScene, "out dir");
  EXPECT_EQ(cl.load, "vortex");
  ASSERT_EQ(cl.sets.size(), 1u);

  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* mentions;
  };
  const Case cases[] = {
      {"without load", {"--export-scene", "out"}, "--export-scene needs --load NAME"},
      {"without directory", {"--load", "v", "--export-scene"}, "needs a value"},
      {"empty directory", {"--load", "v", "--export-scene", ""}, "takes a directory"},
      {"with batch", {"--batch", "--load", "v", "--export-scene", "out"}, "do not go together"},
      {"with streamlines",
       {"--load", "v", "--export-scene", "o", "--export-streamlines", "a.vtk"},
       "do not go together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse(c.args, cl, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

} // namespace

TEST(ImporterLookup, OnlyBesideTheProgramOrInItsSourceTreeNeverTheWorkingDirectory) {
  struct Case {
    const char* name;
    const char* program;
    const char* sourceDir;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"both",
       "/opt/tarnix/bin/tarnix",
       "/home/u/tarnix",
       {"/opt/tarnix/bin/../exchange/tarnix_import.py", "/home/u/tarnix/exchange/tarnix_import.py"}},
      {"program unknown", "", "/home/u/tarnix", {"/home/u/tarnix/exchange/tarnix_import.py"}},
      // Neither known: nothing to try; in particular not exchange/tarnix_import.py of the
      // working directory, which may be a folder of someone else's files.
      {"neither", "", "", {}},
      {"relative places", "bin/tarnix", "tarnix", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(importerCandidates(c.program, c.sourceDir), c.expected);
  }
}
