#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/keyboard.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;

State onRifle() {
  State s = defaultState();
  s.Tab = Screen::rifle;
  return s;
}

// A preset keeps its name: a name typed for it goes to a custom copy, which
// is selected; the keyboard closes. The keyboard's opening and closing are
// page changes (a full refresh each); a key is one partial update.
TEST(Keyboard, RenamingAPresetNamesACopyOfIt) {
  testkit::TempConfigHome home;
  AppFixture f(onRifle());
  const Profile preset = f.state().prof();
  f.tap("RIFLE:RENAME");
  EXPECT_EQ(f.state().RiflePage, renamePage);
  EXPECT_EQ(f.state().NameDraft, preset.Name) << "it starts from the name";
  EXPECT_TRUE(f.display.calls.ends_with("PD")) << f.display.calls;
  for (std::size_t i = 0; i < preset.Name.size(); ++i) f.tap("RIFLE:KEY:BACKSPACE");
  EXPECT_EQ(f.state().NameDraft, "");
  f.display.calls.clear();
  f.type("My 6.5-284 (Lilja) 1/8");
  EXPECT_EQ(f.display.calls, std::string(f.display.calls.size(), 'P')) << "no full refresh";
  EXPECT_EQ(f.state().NameDraft, "My 6.5-284 (Lilja) 1/8");
  f.tap("RIFLE:KEY:OK");
  const State& s = f.state();
  EXPECT_EQ(s.RiflePage, 0);
  EXPECT_TRUE(s.NameDraft.empty());
  EXPECT_TRUE(f.display.calls.ends_with("PD"));
  ASSERT_EQ(s.Profiles.size(), 20u);
  EXPECT_EQ(s.Profiles[14], preset) << "the preset is as it was";
  EXPECT_EQ(s.Sel, 19);
  EXPECT_TRUE(s.prof().Custom);
  EXPECT_EQ(s.prof().ID, "custom-1");
  EXPECT_EQ(s.prof().Name, "My 6.5-284 (Lilja) 1/8");
  EXPECT_TRUE(f.drew("My 6.5-284 (Lilja) 1/8")) << "in the header and on RIFLE";
}

// A custom profile takes the name itself; CANCEL leaves it; blanks at the
// ends go; a blank name is not taken; typing stops at the longest name.
TEST(Keyboard, RenamingACustomProfileAndTheLimits) {
  State st = onRifle();
  st.copyProfile();
  AppFixture f(st);
  const std::string was = f.state().prof().Name;
  f.tap("RIFLE:RENAME");
  f.tap("RIFLE:KEY:X");
  f.tap("RIFLE:KEY:CANCEL");
  EXPECT_EQ(f.state().prof().Name, was);
  EXPECT_EQ(f.state().Profiles.size(), 20u);

  f.tap("RIFLE:RENAME");
  for (std::size_t i = 0; i < was.size(); ++i) f.tap("RIFLE:KEY:BACKSPACE");
  f.tap("RIFLE:KEY:SPACE");
  f.tap("RIFLE:KEY:OK");
  EXPECT_EQ(f.state().RiflePage, renamePage) << "a blank name is not taken";
  EXPECT_TRUE(f.drew("Type a name: OK needs a letter, digit or mark"));
  for (std::size_t i = 0; i < maxNameChars + 5; ++i) f.tap("RIFLE:KEY:7");
  EXPECT_EQ(nameChars(f.state().NameDraft), maxNameChars);
  f.tap("RIFLE:KEY:OK");
  EXPECT_EQ(f.state().prof().Name, std::string(maxNameChars - 1, '7')) << "the blank in front goes";
  EXPECT_EQ(f.state().Profiles.size(), 20u) << "no copy of a custom profile";
}

// Every key's region ends with what it types or does, and the letters show
// the case SHIFT gives.
TEST(Keyboard, KeysByName) {
  State st = onRifle();
  st.RiflePage = renamePage;
  AppFixture f(st);
  std::vector<std::string> names;
  for (const hit& h : f.regions())
    if (h.name.starts_with("RIFLE:KEY:")) names.push_back(h.name.substr(10));
  for (std::string_view want : {"A", "M", "Z", "0", "9", ".", "-", "/", "+", "(", ")", "'", "SPACE",
                                "SHIFT", "BACKSPACE", "OK", "CANCEL"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  f.tap("RIFLE:KEY:M");
  f.tap("RIFLE:KEY:SHIFT");
  f.tap("RIFLE:KEY:M");
  f.tap("RIFLE:KEY:(");
  EXPECT_EQ(f.state().NameDraft, "mM(");
  EXPECT_TRUE(f.drew("M"));
  EXPECT_FALSE(f.drew("m")) << "with SHIFT on the key shows M";
}

}  // namespace
}  // namespace vantrel::ui
