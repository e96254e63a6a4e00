// The tablet bundle as a user meets it: unpacked, read by the launcher, and
// installed and removed by its scripts, run with busybox sh as on the tablet
// (plain sh when busybox is not installed here).
#include <gtest/gtest.h>
#include <signal.h>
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

// Runs a shell command line; its output goes to a file in dir. The signals
// the scripts trap are at their default handling for it, whatever this test
// was started with: a shell cannot trap a signal ignored when it started,
// and a test run under nohup (SIGHUP ignored) or in the background of a
// script (SIGINT ignored) would hand that on.
result run(const std::string& cmd, const fs::path& dir) {
  const fs::path out = dir / "out.txt";
  struct sigaction dfl {
  }, was[3]{};
  dfl.sa_handler = SIG_DFL;
  const int sigs[3] = {SIGHUP, SIGINT, SIGTERM};
  for (int i = 0; i < 3; ++i) sigaction(sigs[i], &dfl, &was[i]);
  const int ws = std::system((cmd + " >" + quoted(out) + " 2>&1").c_str());
  for (int i = 0; i < 3; ++i) sigaction(sigs[i], &was[i], nullptr);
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
  // What the tablet needs before the bundle can work.
  for (const char* needed : {"root access over SSH", "AppLoad", "qtfb", "VANTREL_APPLOAD_DIR"})
    EXPECT_NE(install.find(needed), std::string::npos) << "INSTALL.txt lacks " << needed;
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
  // Runs a script of the bundle with the scratch launcher folder; env goes
  // before the command ("PATH=... ").
  result script(const fs::path& s, const std::string& env = "") {
    return run(env + "HOME=" + quoted(scratch / "home") + " VANTREL_APPLOAD_DIR=" + quoted(apps) +
                   " " + shell + " " + quoted(s),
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

// Without being told where, install.sh installs only into the launcher's own
// folder, and says what to install first when it is not there.
TEST_F(installed, WithoutTheLauncherNothingIsWrittenAndTheUserIsToldWhatToInstall) {
  const fs::path launcher = "/home/root/xovi/exthome/appload";
  if (fs::exists(launcher)) GTEST_SKIP() << launcher << " exists here: the check cannot be seen";
  fs::path missing = launcher;  // the first folder of the path that is not there
  while (fs::exists(missing.parent_path()) == false) missing = missing.parent_path();

  auto r = run("HOME=" + quoted(scratch / "home") + " " + shell + " " + quoted(app / "install.sh"),
               scratch);
  EXPECT_EQ(r.status, 1) << r.out;
  for (const char* says : {"/home/root/xovi/exthome/appload does not exist",
                           "Install xovi and its AppLoad launcher (with the qtfb framebuffer "
                           "server) first",
                           "Nothing was installed", "VANTREL_APPLOAD_DIR="})
    EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
  if (fs::exists(missing)) {
    ADD_FAILURE() << "install.sh made " << missing;
    fs::remove_all(missing);  // it was not there before the test
  }
  EXPECT_EQ(names(app), appFiles) << "the unpacked folder is as it was";
  expectStateKept();
}

// Whatever stands at the app's name is replaced, never followed: the folder a
// link points to, or the missing one a dangling link names, stays as it was.
TEST_F(installed, LinksAtTheAppsNameAreReplacedNotFollowed) {
  fs::create_directories(apps);
  const fs::path elsewhere = scratch / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "external.manifest.json") << "{\"name\": \"Other\"}";
  for (const fs::path& target : {scratch / "gone", elsewhere}) {
    SCOPED_TRACE(target);
    fs::remove_all(apps / "vantrel");
    fs::create_directory_symlink(target, apps / "vantrel");
    auto r = script(app / "install.sh");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::is_symlink(apps / "vantrel"));
    expectInstalled();
    EXPECT_EQ(names(apps), std::set<std::string>{"vantrel"}) << "nothing half-done left";
    EXPECT_FALSE(fs::exists(scratch / "gone"));
    EXPECT_EQ(names(elsewhere), std::set<std::string>{"external.manifest.json"});
  }

  // Removing through a link removes the link alone.
  fs::remove_all(apps / "vantrel");
  fs::create_directory_symlink(elsewhere, apps / "vantrel");
  auto r = script(app / "uninstall.sh");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(apps / "vantrel") || fs::is_symlink(apps / "vantrel"));
  EXPECT_EQ(slurp(elsewhere / "external.manifest.json"), "{\"name\": \"Other\"}");
  expectStateKept();
}

// An install that stops halfway (here: the rename of the new copy into place
// fails) puts back what was there and leaves no staging behind.
TEST_F(installed, AnInstallThatStopsHalfwayPutsBackWhatWasThere) {
  const fs::path fake = scratch / "bin";
  fs::create_directories(fake);
  std::ofstream(fake / "mv") << "#!/bin/sh\n"
                                "case \"$1\" in *.vantrel.new) echo \"mv: refused\" >&2; exit 1;; "
                                "esac\n"
                                "exec /bin/mv \"$@\"\n";
  fs::permissions(fake / "mv", fs::perms::owner_all);
  const std::string failingMv = "PATH=" + quoted(fake.string() + ":" + std::getenv("PATH")) + " ";

  fs::create_directories(apps / "vantrel");
  std::ofstream(apps / "vantrel" / "mine") << "an older install";
  for (const char* before : {"vantrel", "dangling"}) {
    SCOPED_TRACE(before);
    if (std::string(before) == "dangling") {
      fs::remove_all(apps / "vantrel");
      fs::create_directory_symlink(scratch / "gone", apps / "vantrel");
    }
    auto r = script(app / "install.sh", failingMv);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("stopped halfway"), std::string::npos) << r.out;
    EXPECT_EQ(names(apps), std::set<std::string>{"vantrel"}) << "no staging left behind";
    if (std::string(before) == "vantrel") {
      EXPECT_EQ(names(apps / "vantrel"), std::set<std::string>{"mine"});
    } else {
      EXPECT_TRUE(fs::is_symlink(apps / "vantrel"));
      EXPECT_EQ(fs::read_symlink(apps / "vantrel"), scratch / "gone");
    }
  }
  expectStateKept();
}

// A signal (SIGTERM from the launcher's owner, SIGHUP from a dropped SSH
// session, SIGINT from Ctrl-C) can come at any point of an install or an
// uninstall, the worst between a rename and the script's note of it. A stand-in
// mv sends the signal to the script while a rename runs, then either does the
// rename (the signal is handled right after it) or dies of it without renaming.
// Either way the app is the old one or the new one, whole, nothing is left
// beside it, and what the script says is what is on disk.
TEST_F(installed, AnInstallOrUninstallStoppedByASignalLeavesOneWholeAppAndSaysWhich) {
  const fs::path fake = scratch / "bin";
  fs::create_directories(fake);
  std::ofstream(fake / "mv") << "#!/bin/sh\n"
                                "case \"$1 $2\" in $STOP_AT)\n"
                                "  kill -$STOP_WITH $PPID\n"
                                "  [ \"$STOP_HOW\" = after ] || kill -$STOP_WITH $$\n;;\n"
                                "esac\n"
                                "exec /bin/mv \"$@\"\n";
  fs::permissions(fake / "mv", fs::perms::owner_all);
  auto stopping = [&](const std::string& at, const std::string& sig, const std::string& how) {
    return "PATH=" + quoted(fake.string() + ":" + std::getenv("PATH")) + " STOP_AT=" + quoted(at) +
           " STOP_WITH=" + sig + " STOP_HOW=" + how + " ";
  };
  const std::set<std::string> oldApp{"mine"};
  // Each rename of install.sh, by its words: the old app aside, the new copy
  // in, its manifest in.
  for (const char* at :
       {"*/vantrel */.vantrel.old", "*/.vantrel.new *", "*/external.manifest.json.new *"}) {
    for (const char* sig : {"TERM", "HUP", "INT"}) {
      for (const char* how : {"after", "instead"}) {
        SCOPED_TRACE(std::string("install, ") + at + ", " + sig + ", " + how);
        fs::remove_all(apps);
        fs::create_directories(apps / "vantrel");
        std::ofstream(apps / "vantrel" / "mine") << "an older install";
        auto r = script(app / "install.sh", stopping(at, sig, how));
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_EQ(names(apps), std::set<std::string>{"vantrel"}) << r.out;
        if (names(apps / "vantrel") == oldApp) {
          EXPECT_NE(r.out.find("what was there before is back"), std::string::npos) << r.out;
        } else {
          expectInstalled();
          EXPECT_NE(r.out.find("Vantrel is installed in"), std::string::npos) << r.out;
        }
        EXPECT_EQ(r.out.find("Vantrel installed in"), std::string::npos) << r.out;
      }
    }
  }
  // uninstall.sh's one rename takes the app away whole.
  for (const char* sig : {"TERM", "HUP", "INT"}) {
    for (const char* how : {"after", "instead"}) {
      SCOPED_TRACE(std::string("uninstall, ") + sig + ", " + how);
      fs::remove_all(apps);
      ASSERT_EQ(script(app / "install.sh").status, 0);
      auto r = script(app / "uninstall.sh", stopping("*/vantrel */.vantrel.old", sig, how));
      EXPECT_NE(r.status, 0) << r.out;
      if (fs::exists(apps / "vantrel")) {
        expectInstalled();
        EXPECT_NE(r.out.find("Vantrel is still installed"), std::string::npos) << r.out;
      } else {
        EXPECT_NE(r.out.find("Vantrel is removed"), std::string::npos) << r.out;
      }
      EXPECT_TRUE(names(apps) == std::set<std::string>{} ||
                  names(apps) == std::set<std::string>{"vantrel"})
          << "nothing half-done left: " << r.out;
    }
  }
  expectStateKept();
}

}  // namespace
}  // namespace vantrel::packaging
