// The asset builder's command line: its help, its errors (file and line, exit status 1, nothing left behind),
// its dependency file, and output that is byte for byte what the independent writer makes from the format.
#include <toolkit/ToolkitTestSupport.h>

#include <filesystem>

using toolkittest::readFile;
using toolkittest::run;
using toolkittest::ScratchDir;
using toolkittest::writeFile;

namespace {

// Appends the arguments to the builder's path unquoted, so callers quote each path themselves;
// status receives the raw wait status that exitCode decodes.
std::string assetbuild(const std::string& args, int* status) {
  return run(std::string(ASSETBUILD_PATH) + " " + args, status);
}

// A process ended by a signal gives -1, which matches neither 0 nor 1 in the checks.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(Assetbuild, HelpDescribesTheCommandAndTheSourceLanguage) {
  int status = -1;
  const std::string help = assetbuild("--help", &status);
  EXPECT_EQ(exitCode(status), 0);
  // The backslash is doubled in C++, so the help must contain a literal backslash-u followed by
  // XXXX.
  for (const char* word : {"usage: assetbuild", "--depfile", "sheet IMAGE.png", "pack", "compo NAME", "part SPRITE X Y",
                           "truetype FILE.ttf SIZE", "grid", "texts LOCALE", "\\uXXXX"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // An empty argument list and an unknown option both count as misuse, with exit status 1.
  EXPECT_NE(assetbuild("", &status).find("usage:"), std::string::npos);
  EXPECT_EQ(exitCode(status), 1);
  EXPECT_NE(assetbuild("--frobnicate a b", &status).find("unknown option --frobnicate"), std::string::npos);
  EXPECT_EQ(exitCode(status), 1);
}

TEST(Assetbuild, ErrorsNameTheFileAndLineAndLeaveNothingBehind) {
  ScratchDir dir;
  // A 16 x 16 image copied into every case directory; the "16 x 16" in the sprite-beyond-the-image
  // message comes from its size.
  toolkittest::python(dir, "png('a.png', 16, 16, lambda x, y: (1, 2, 3, 255))\n");
  struct {
    const char* source;
    std::string expected;
  } cases[] = {
      {"sprite A 1 2 3 4\n", "src:1: \"sprite\" belongs to a sheet"},
      {"sheet a.png\n\n# comment\nsprite A 0 0 99 1\n", "src:4: sprite \"A\" reaches beyond the image (16 x 16)"},
      {"sheet a.png\nsprite A 0 0 1 1\nsprite A 0 0 1 1\n", "src:3: sprite \"A\" is already defined on line 2"},
      {"sheet a.png\nsprite A x 0 1 1\n", "src:2: x must be a whole number, not \"x\""},
      {"sheet a.png\nsprite A 0 0 1 1 pivot left\n", "src:2: expected: pivot PX PY, or pivot center"},
      {"sheet a.png pack padding 99\n", "src:1: the padding 99 is outside 0..64"},
      {"sheet missing.png\nsprite A 0 0 1 1\n", "src:1: {dir}/missing.png: cannot open"},
      {"sheet out.png pack\nsprite A nothere.png\n", "src:2: {dir}/nothere.png: cannot open"},
      {"sheet a.png pack\nsprite A src.assets\n", "src:2: {dir}/src.assets: not a PNG image"},
      {"texts en fi\ntext T\n en \"x\"\n", "src:2: text \"T\" has no fi text"},
      {"texts en\ntext T\n en \"open\n", "src:3: the quoted text has no closing quote"},
      {"texts en\ntext T\n en \"\\q\"\n", "src:3: unknown escape \\q"},
      {"texts en\ntext T\n en \"\xff\"\n", "src:3: the text is not valid UTF-8"},
      {"texts en\ntext T\n en \"a\"\n en \"b\"\n", "src:4: text \"T\" already has its en text on line 3"},
      {"texts en\n de \"b\"\n", "src:2: unknown statement \"de\""},
      {"font f.png\ntruetype /nonexistent.ttf 12\n", "src:2: FreeType cannot open the font /nonexistent.ttf"},
      {"font a.png\nglyph \"AB\" 0 0 1 1 1\n", "src:2: the glyph's code must be one character up to U+FFFF"},
      {"font a.png\n", "src:1: the font has no glyphs"},
      {"font a.png\nrange 32 40\nglyph 32 0 0 1 1 1\n", "src:2: \"chars\" and \"range\" choose what a TrueType font"},
      {"compo C\npart S 0\n", "src:2: expected: part SPRITE X Y"},
      {"bogus\n", "src:1: unknown statement \"bogus\""},
      {"# nothing\n", "src: the source describes nothing"},
      {"sheet a.png\nsprite A 0 0 1 1\nfont a.png\nglyph 65 0 0 1 1 1\n",
       "src:3: two images would both be written as a.png"},
      {"sheet out.dat pack\n", "src:1: the image out.dat would overwrite the output"},
  };
  // Every case in a directory of its own, all builds at once.
  std::string script;
  // Builds one shell script in which each build runs in the background with its combined output
  // and its exit status sent to files in its own case directory, so all cases run concurrently.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string caseDir = dir / ("case" + std::to_string(i));
    // Output goes into a separate out directory so that the emptiness check at the end sees only
    // what the builder left behind.
    std::filesystem::create_directories(caseDir + "/out");
    std::filesystem::copy_file(dir / "a.png", caseDir + "/a.png");
    writeFile(caseDir + "/src.assets", cases[i].source);
    script += std::string(ASSETBUILD_PATH) + " '" + caseDir + "/src.assets' '" + caseDir + "/out/out.dat' > '" +
              caseDir + "/printed' 2>&1; echo $? > '" + caseDir + "/status' &\n";
  }
  // The trailing wait keeps the script from ending before every background build has written its
  // status file.
  writeFile(dir / "all.sh", script + "wait\n");
  int status = -1;
  run("sh '" + dir / "all.sh" + "'", &status);
  // The script ends with wait, whose status says nothing about the builds; each build's own status
  // is read from its file below.
  ASSERT_EQ(exitCode(status), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string caseDir = dir / ("case" + std::to_string(i));
    EXPECT_EQ(readFile(caseDir + "/status"), "1\n") << cases[i].source;
    // The first three characters, "src", are replaced by the prefix and the case's source path:
    // "src:4: ..." becomes "assetbuild: <caseDir>/src.assets:4: ...", and "src: the source
    // describes nothing" keeps no line number.
    std::string expected = "assetbuild: " + caseDir + "/src.assets" + cases[i].expected.substr(3);
    const size_t at = expected.find("{dir}");
    // Only the first {dir} is replaced, which is enough because no expected message holds two.
    if (at != std::string::npos) expected.replace(at, 5, caseDir);
    // Only the expected prefix is compared, so a message may go on after it, as the truncated
    // TrueType message does.
    EXPECT_EQ(readFile(caseDir + "/printed").substr(0, expected.size()), expected) << cases[i].source;
    // A failing build must not leave a partial out.dat or image behind.
    EXPECT_TRUE(std::filesystem::is_empty(caseDir + "/out")) << cases[i].source;
  }
}

TEST(Assetbuild, OutputIsWhatTheIndependentWriterMakes) {
  ScratchDir dir;
  // "pivot center" on the 16 x 16 sprite A must give the pivot (8, 8), and sprite B without a
  // pivot gets (0, 0). The grid cuts 10 x 10 cells with baseline 8 across the 20-pixel-wide image,
  // so H (72) sits at x 0 and U+20AC at x 10. BYE lists fi_FI before en_EN in the source, yet each
  // TXGP follows the order of the texts line.
  toolkittest::python(dir, R"PY(
png('sheet.png', 32, 16, lambda x, y: (9, 9, 9, 255))
png('glyphs.png', 20, 10, lambda x, y: (255, 255, 255, 255))
write('expected.dat', container(
    sprt('sheet.png', [('A', 0, 0, 16, 16, 8, 8), ('B', 16, 0, 16, 8, 0, 0)]),
    comp([('AB', [('A', 0, 0), ('B', -5, 7)], [])]),
    font('glyphs.png', 2, -1, [(72, 0, 0, 10, 10, 8), (0x20AC, 10, 0, 10, 10, 8)]),
    text(ldat(['en_EN', 'fi_FI']), lids(['HI', 'BYE']), txgp(['Hello', 'Bye']), txgp(['Hei', 'Hei hei']))))
)PY");
  writeFile(dir / "src.assets", R"(sheet sheet.png
sprite A 0 0 16 16 pivot center
sprite B 16 0 16 8
compo AB
part A 0 0
part B -5 7
font glyphs.png
leading 2
tracking -1
grid 10 10 8 2 "H\u20ac"
texts en_EN fi_FI
text HI
  en_EN "Hello"
  fi_FI "Hei"
text BYE
  fi_FI "Hei hei"
  en_EN "Bye"
)");
  // The builder writes each image into the output's directory; the checks below expect
  // out/sheet.png and out/glyphs.png to match the sources byte for byte.
  std::filesystem::create_directories(dir / "out");
  int status = -1;
  const std::string printed = assetbuild(
      "--depfile '" + dir / "out/all.d" + "' '" + dir / "src.assets" + "' '" + dir / "out/all.dat" + "'", &status);
  ASSERT_EQ(exitCode(status), 0) << printed;
  // A successful build prints nothing.
  EXPECT_EQ(printed, "");
  EXPECT_EQ(readFile(dir / "out/all.dat"), readFile(dir / "expected.dat"));
  EXPECT_EQ(readFile(dir / "out/sheet.png"), readFile(dir / "sheet.png"));
  EXPECT_EQ(readFile(dir / "out/glyphs.png"), readFile(dir / "glyphs.png"));
  // The dependency file names the output as its target, then the source and each image on
  // continuation lines, each ending in a backslash.
  EXPECT_EQ(readFile(dir / "out/all.d"), dir / "out/all.dat" + ": \\\n  " + dir / "src.assets" + " \\\n  " +
                                             dir / "sheet.png" + " \\\n  " + dir / "glyphs.png" + "\n");
  // A second build writes the same bytes again.
  assetbuild("'" + dir / "src.assets" + "' '" + dir / "out/all.dat" + "'", &status);
  EXPECT_EQ(exitCode(status), 0);
  EXPECT_EQ(readFile(dir / "out/all.dat"), readFile(dir / "expected.dat"));
}

}  // namespace
