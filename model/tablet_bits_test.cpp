// The tablet computes the desktop's bits: the model's results for random
// states with every field input on (the first ones, and the winds, target,
// Earth and drag), from the tablet's build run under
// emulation, against this build's, line for line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run.h"

namespace vantrel::model {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// A program named without a folder, found as the shell finds it.
std::string onPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::istringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (const std::string p = dir + "/" + name; !dir.empty() && ::access(p.c_str(), X_OK) == 0)
      return p;
  return name;
}

TEST(TabletBits, TheTabletsResultsAreTheDesktops) {
  const char* tablet = std::getenv("VANTREL_TEST_ROWS");
  if (!tablet || !*tablet)
    GTEST_SKIP() << "VANTREL_TEST_ROWS names the tablet build's model_rows, "
                    "VANTREL_TEST_EMULATOR what runs it (scripts/test sets both)";
  std::vector<std::string> there;
  if (const char* emu = std::getenv("VANTREL_TEST_EMULATOR"); emu && *emu)
    there.push_back(onPath(emu));
  there.push_back(tablet);
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(seed);
    std::vector<std::string> args = there;
    args.insert(args.end(), {"100", seed});
    const testkit::ran t = testkit::runTool(args);
    const testkit::ran d = testkit::runTool({VANTREL_MODEL_ROWS, "100", seed});
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_EQ(d.status, 0) << d.err;
    const std::vector<std::string> a = lines(t.out), b = lines(d.out);
    // Every state has its spin drift and powder temperature in the solution.
    std::size_t states = 0;
    for (const std::string& l : b)
      if (l.starts_with("sg ")) {
        ++states;
        EXPECT_FALSE(l.starts_with("sg 0x0p+0")) << l;
      }
    EXPECT_EQ(states, 100u);
    // And the inputs the states draw at random are on in some of them: each
    // leaves its words on the card's lines.
    for (const char* said :
         {" zone", "target ", "Coriolis ", "Drag: own table", "BC bands", "\u00b1", " m/s from "}) {
      const bool seen = std::ranges::any_of(
          b, [&](const std::string& l) { return l.find(said) != std::string::npos; });
      EXPECT_TRUE(seen) << said;
    }
    // An elevation past the turret's travel: "| 1000 >12.0".
    EXPECT_TRUE(std::ranges::any_of(b, [](const std::string& l) {
      const std::size_t bar = l.find(" |");
      return bar != std::string::npos && l.find(" >", bar) != std::string::npos;
    }));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace vantrel::model
