// The simulator's command line and its default PNG place.
#include "tools/qtfb-sim/sim_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;

// Lets a test write its arguments as a braced list, which a span parameter would not take. The
// views point at string literals, so they outlive the call.
std::expected<SimOptions, std::string> parse(std::vector<std::string_view> args) {
  return parseSimArgs(args);
}

TEST(SimArgs, DefaultsAndBothSpellings) {
  const auto d = parse({});
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->panel, (ui::dims{1620, 2160}));
  EXPECT_FALSE(d->headless);
  EXPECT_EQ(d->png, "");
  EXPECT_FALSE(d->scale.has_value());
  EXPECT_TRUE(d->refreshPause) << "the simulator pauses as the tablet's server does";

  // One command line in three spellings: one dash, two dashes, and "=" mixed with valueless
  // options. All must give the same options.
  for (const auto& args : std::vector<std::vector<std::string_view>>{
           {"-screen", "954x1696", "-headless", "-png", "p.png", "-scale", "0.5"},
           {"--screen", "954x1696", "--headless", "--png", "p.png", "--scale", "0.5"},
           {"--screen=954x1696", "-headless", "-png=p.png", "--scale=0.5"}}) {
    const auto o = parse(args);
    ASSERT_TRUE(o.has_value()) << args[0] << ": " << o.error();
    EXPECT_EQ(o->panel, (ui::dims{954, 1696})) << args[0];
    EXPECT_TRUE(o->headless) << args[0];
    EXPECT_EQ(o->png, "p.png") << args[0];
    // 0.5 is exact in binary, so plain equality holds; an unset scale would compare unequal.
    EXPECT_EQ(o->scale, 0.5) << args[0];
  }
  for (std::string_view h : {"-h", "--h", "-help", "--help"}) EXPECT_TRUE(parse({h})->help) << h;
  for (std::string_view off : {"-no-refresh-pause", "--no-refresh-pause"})
    EXPECT_FALSE(parse({off})->refreshPause) << off;
}

TEST(SimArgs, BadCommandLines) {
  // Covers unknown options, a bare word, missing and empty values, panel sizes off the list,
  // scales outside 0.1 to 4 or not wholly a number, and values given to options that take none.
  const std::vector<std::vector<std::string_view>> bad = {
      {"--bogus"},
      {"image.png"},
      {"--screen"},
      {"--screen", "abc"},
      {"-screen", "1000x1000"},
      {"--screen", "954x16960"},
      {"--screen", "10x10"},
      {"--png"},
      {"--png", ""},
      {"--scale", "0"},
      {"--scale", "0.05"},
      {"--scale", "5"},
      {"--scale", "nan"},
      {"--scale", "1x"},
      {"--scale", ""},
      {"--headless=yes"},
      {"--no-refresh-pause=1"},
      {"--scale"},
  };
  for (const auto& args : bad) {
    const auto r = parse(args);
    EXPECT_FALSE(r.has_value()) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
  // The message must list the accepted sizes, since the user sees it as it stands.
  const auto r = parse({"-screen", "1000x1000"});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("1620x2160, 1404x1872 or 954x1696"), std::string::npos) << r.error();
}

// Sets or unsets an environment variable for one scope and puts the old state back at the end, so
// that tests do not affect each other. An unset variable is restored as unset, not as empty.
struct envVar {
  std::string name;
  std::optional<std::string> was;
  envVar(std::string n, const char* value) : name(std::move(n)) {
    // Copied into a string before the change below, because setenv may invalidate the pointer
    // getenv returned.
    if (const char* v = std::getenv(name.c_str())) was = v;
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }
  ~envVar() {
    if (was)
      ::setenv(name.c_str(), was->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

TEST(DefaultPngPath, RuntimeDirElseAPrivateNewDirectory) {
  // Made before TMPDIR is redirected, since temp_directory_path reads TMPDIR itself.
  std::string base = (fs::temp_directory_path() / "simpng_XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  fs::create_directory(base + "/run");
  envVar tmp("TMPDIR", base.c_str());
  {
    envVar run("XDG_RUNTIME_DIR", (base + "/run").c_str());
    EXPECT_EQ(defaultPngPath(), base + "/run/vantrel-sim.png");
  }
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // deduce. The three values stand for unset, empty and not a directory, and each must lead to a
  // new directory under TMPDIR.
  for (const char* run : {static_cast<const char*>(nullptr), "", "/no/such/dir"}) {
    envVar r("XDG_RUNTIME_DIR", run);
    auto p = defaultPngPath();
    ASSERT_TRUE(p.has_value()) << p.error();
    const fs::path dir = fs::path(*p).parent_path();
    EXPECT_EQ(dir.parent_path(), fs::path(base)) << *p;
    EXPECT_TRUE(dir.filename().string().starts_with("vantrel-sim-")) << *p;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // Masks off the file type bits, leaving the permissions: 0700 gives the owner full access and
    // nobody else any.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user can enter it";
    EXPECT_EQ(st.st_uid, ::getuid());
  }
  auto a = defaultPngPath(), b = defaultPngPath();
  EXPECT_NE(a, b) << "each run gets its own directory";
  fs::remove_all(base);
}

}  // namespace
}  // namespace vantrel::tools
