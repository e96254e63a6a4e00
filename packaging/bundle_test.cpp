// The tablet bundle as a user meets it: unpacked, read by the launcher, and
// installed and removed by its scripts, run with busybox sh as on the tablet
// (plain sh when busybox is not installed here).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run.h"

namespace vantrel::packaging {
namespace {

namespace fs = std::filesystem;

std::string bundlePath() {
  const char* b = std::getenv("VANTREL_TEST_BUNDLE");
  return b && *b ? b : VANTREL_BUNDLE;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct result {
  int status;
  std::string out;  // standard output and error
};

// Runs a shell command line; its output goes to a file in dir.
result run(const std::string& cmd, const fs::path& dir) {
  const fs::path out = dir / "out.txt";
  const int ws = std::system((cmd + " >" + quoted(out) + " 2>&1").c_str());
  result r{WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, slurp(out)};
  fs::remove(out);
  return r;
}

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
  return s;
}

bool executable(const fs::path& p) {
  return (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

const std::set<std::string> appFiles = {"vantrel",     "external.manifest.json",
                                        "icon.png",    "FONT-LICENSE",
                                        "INSTALL.txt", "install.sh",
                                        "uninstall.sh"};

// Each test unpacks the bundle into a scratch directory of its own.
struct bundle : ::testing::Test {
  fs::path scratch;
  fs::path app;  // the unpacked folder

  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "bundle_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    scratch = tmpl;
    fs::create_directory(scratch / "unpacked");
    ASSERT_TRUE(fs::exists(bundlePath())) << bundlePath();
    auto r =
        run("tar xzf " + quoted(bundlePath()) + " -C " + quoted(scratch / "unpacked"), scratch);
    ASSERT_EQ(r.status, 0) << r.out;
    app = scratch / "unpacked" / "vantrel";
  }
  void TearDown() override {
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
  }
};

TEST_F(bundle, UnpacksToOneLauncherFolder) {
  EXPECT_EQ(names(scratch / "unpacked"), std::set<std::string>{"vantrel"});
  ASSERT_TRUE(fs::is_directory(app));
  EXPECT_EQ(names(app), appFiles);
  EXPECT_TRUE(executable(app / "vantrel"));
  const std::string install = slurp(app / "INSTALL.txt");
  const std::string unpack = "tar xzf " + fs::path(bundlePath()).filename().string() + "\n";
  for (const std::string& step : {unpack, std::string("sh vantrel/install.sh\n")})
    EXPECT_NE(install.find(step), std::string::npos) << "INSTALL.txt lacks " << step;
}

TEST_F(bundle, ManifestNamesTheProgramAndAsksForAFramebufferWindow) {
  nlohmann::json m;
  ASSERT_NO_THROW(m = nlohmann::json::parse(slurp(app / "external.manifest.json")));
  ASSERT_TRUE(m.is_object()) << m.dump();
  EXPECT_EQ(m.value("name", nlohmann::json()), "Vantrel");
  EXPECT_EQ(m.value("qtfb", nlohmann::json()), true);
  ASSERT_TRUE(m.contains("application") && m["application"].is_string()) << m.dump();
  // Relative to the folder, where the launcher looks for it.
  const std::string program = m["application"];
  EXPECT_EQ(program, "vantrel");
  EXPECT_TRUE(executable(app / program));
}

TEST_F(bundle, IconIsASquareOf256InBlackBlueAndWhite) {
  const testkit::picture img = testkit::readPNG(app / "icon.png");
  ASSERT_FALSE(img.rgb.empty()) << "icon.png does not decode";
  EXPECT_EQ(img.width, 256);
  EXPECT_EQ(img.height, 256);
  const std::vector<std::uint8_t>& px = img.rgb;

  std::map<std::array<std::uint8_t, 3>, long> count;
  for (std::size_t i = 0; i + 2 < px.size(); i += 3) ++count[{px[i], px[i + 1], px[i + 2]}];
  const long all = long(img.width) * img.height;
  EXPECT_EQ(count.size(), 3u) << "white, black and blue only: hard edges for e-ink";
  EXPECT_GT((count[{0, 0, 0}]), all / 10) << "not blank";
  EXPECT_GT((count[{255, 255, 255}]), all / 4);
}

// The launcher's app directory and a home with a state file, both scratch.
struct installed : bundle {
  fs::path apps, state;
  std::string shell;
  const std::string savedState = "{\"kept\": true}\n";

  void SetUp() override {
    bundle::SetUp();
    if (HasFatalFailure()) return;
    apps = scratch / "home" / "xovi" / "exthome" / "appload";  // not there yet
    state = scratch / "home" / ".config" / "vantrel" / "state.json";
    fs::create_directories(state.parent_path());
    std::ofstream(state) << savedState;
    shell = run("command -v busybox", scratch).status == 0 ? "busybox sh" : "sh";
    RecordProperty("shell", shell);
  }
  result script(const fs::path& s) {
    return run("HOME=" + quoted(scratch / "home") + " VANTREL_APPLOAD_DIR=" + quoted(apps) + " " +
                   shell + " " + quoted(s),
               scratch);
  }
  // The installed folder holds exactly the bundle's files, byte for byte.
  void expectInstalled() {
    ASSERT_TRUE(fs::is_directory(apps / "vantrel"));
    EXPECT_EQ(names(apps / "vantrel"), appFiles);
    for (const auto& f : appFiles)
      EXPECT_EQ(slurp(apps / "vantrel" / f), slurp(app / f)) << f << " differs";
    EXPECT_TRUE(executable(apps / "vantrel" / "vantrel"));
  }
  void expectStateKept() { EXPECT_EQ(slurp(state), savedState) << "the state file was touched"; }
};

TEST_F(installed, InstallsReinstallsAndUninstallsLeavingTheStateAndOtherApps) {
  auto r = script(app / "install.sh");
  ASSERT_EQ(r.status, 0) << r.out;
  expectInstalled();
  expectStateKept();

  // Another app beside it, and a damaged install to mend.
  fs::create_directories(apps / "other");
  std::ofstream(apps / "other" / "external.manifest.json") << "{}";
  std::ofstream(apps / "vantrel" / "icon.png") << "broken";
  fs::remove(apps / "vantrel" / "external.manifest.json");
  std::ofstream(apps / "vantrel" / "stray") << "left from an older version";
  r = script(app / "install.sh");
  ASSERT_EQ(r.status, 0) << r.out;
  expectInstalled();
  EXPECT_EQ(names(apps), (std::set<std::string>{"other", "vantrel"})) << "no staging left behind";

  // The installed copy's own install.sh leaves it as it is.
  r = script(apps / "vantrel" / "install.sh");
  ASSERT_EQ(r.status, 0) << r.out;
  expectInstalled();

  r = script(apps / "vantrel" / "uninstall.sh");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(names(apps), std::set<std::string>{"other"});
  expectStateKept();
  EXPECT_NE(r.out.find("~/.config/vantrel"), std::string::npos) << r.out;

  r = script(app / "uninstall.sh");
  EXPECT_EQ(r.status, 0) << "removing twice is harmless: " << r.out;
  EXPECT_EQ(names(apps), std::set<std::string>{"other"});
  expectStateKept();
}

TEST_F(installed, AnIncompleteFolderIsRefusedAndInstallsNothing) {
  fs::remove(app / "vantrel");
  auto r = script(app / "install.sh");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("unpack the whole bundle again"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(apps / "vantrel"));
}

}  // namespace
}  // namespace vantrel::packaging
