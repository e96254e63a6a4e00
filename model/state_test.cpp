/*
 * Checks the in-memory model: rounding, the preset table, the state of a first run, the repair
 * passes, and the edits that screens make to profiles and load tables. The tests build a state
 * with defaultState or a profile with fresh, change a few fields directly, call one operation and
 * compare with exact equality, often over the whole State, so a side effect on another field shows
 * up too. Two repairs are kept apart: sanitize resets choices and optional inputs, while
 * bringIntoRange pulls figures to the nearer limit and returns their names. Each test builds its
 * own state, so they can run in any order.
 */
#include "model/state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::model {
namespace {

// The value is divided by the step, rounded to a whole count and multiplied back. 330 / 50 is 6.6,
// which goes to 7 and gives 350; 41.97 / 0.1 is about 419.7, which goes to 420, so the expected
// value is written as 420 steps.
TEST(Round, HalvesGoAwayFromZero) {
  EXPECT_EQ(round(2.5, 1), 3);
  EXPECT_EQ(round(-2.5, 1), -3);
  EXPECT_EQ(round(2.4, 1), 2);
  EXPECT_EQ(round(41.97, 0.1), 420 * 0.1);
  EXPECT_EQ(round(330, 50), 350);
  // A negative zero also compares equal to 0, so this does not fix the sign of the result.
  EXPECT_EQ(round(-0.04, 0.1), 0);
}

TEST(Presets, TableRows) {
  // An ASSERT, because the lines below index up to row 18 and must not run on a shorter table.
  // Adding a preset means changing this count and the ones in the other tests.
  ASSERT_EQ(presets.size(), 19u);
  EXPECT_EQ(presets[0].ID, "22lr-40");
  EXPECT_EQ(presets[0].FpsPerIn, 0);
  EXPECT_EQ(presets[14].Name, ".308 Win 175 gr SMK");
  EXPECT_TRUE(presets[14].G7);
  EXPECT_EQ(presets[14].BC, 0.243);
  const Profile& last = presets[18];
  EXPECT_EQ(last.ID, "338lm-250");
  EXPECT_EQ(last.WeightGr, 250);
  EXPECT_EQ(last.RefBarrel, 27);
  // Rows set only the maker's figures; fresh supplies the working values.
  for (const Profile& r : presets) {
    EXPECT_FALSE(r.Custom);
    EXPECT_EQ(r.Barrel, 0) << r.ID;
    EXPECT_EQ(r.Zero, 0) << r.ID;
    EXPECT_EQ(r.Turret, 0) << r.ID;
    EXPECT_TRUE(r.Points.empty()) << r.ID;
  }
}

TEST(DefaultState, FirstRun) {
  State s = defaultState();
  ASSERT_EQ(s.Profiles.size(), 19u);
  // Sel is an index into the list, not an ID: inserting a preset before row 14 would change which
  // rifle a first run shows.
  EXPECT_EQ(s.Sel, 14);
  EXPECT_EQ(s.prof().Name, ".308 Win 175 gr SMK");
  EXPECT_FALSE(s.Imperial);
  EXPECT_EQ(s.Tab, Screen::shot);
  EXPECT_EQ(s.Range, 300);
  EXPECT_EQ(s.WindSpeed, 10);
  EXPECT_EQ(s.WindClock, 3);
  EXPECT_EQ(s.Angle, 0);
  EXPECT_EQ(s.Temp, 15);
  EXPECT_EQ(s.Alt, 100);
  EXPECT_EQ(s.CardStep, 50);
  EXPECT_EQ(s.CardPage, 0);
  EXPECT_EQ(s.NextID, 1);
  for (size_t i = 0; i < s.Profiles.size(); i++) {
    // The profiles are the preset rows in table order, built in metric units. That is why the
    // sight height below is 5.0 and not the 2.0 that fresh gives for imperial.
    EXPECT_EQ(s.Profiles[i], fresh(presets[i], false)) << i;
    EXPECT_EQ(s.Profiles[i].Zero, 100);
    EXPECT_EQ(s.Profiles[i].SightH, 5.0);
  }
  // Valid as built: the repair pass has nothing to change.
  State t = s;
  // The repair runs on a copy so that the untouched state is left to compare with.
  t.sanitize();
  EXPECT_EQ(t, s);
}

TEST(Fresh, WorkingValuesFromTheRow) {
  Profile p = fresh(presets[18], true);
  EXPECT_EQ(p.ID, "338lm-250");
  // The working barrel length starts at the row's RefBarrel, 27 here; the row's own Barrel is 0.
  EXPECT_EQ(p.Barrel, 27);
  EXPECT_EQ(p.ChronoMV, 2970);
  EXPECT_EQ(p.NewFPS, 2970);
  EXPECT_EQ(p.NewCharge, 40);
  EXPECT_EQ(p.Zero, 100);
  EXPECT_EQ(p.SightH, 2.0);
  EXPECT_EQ(p.VelSrc, VelSource::barrel);
  EXPECT_EQ(p.Charge, 0);
  EXPECT_TRUE(p.Points.empty());
  // While this is false and the table is empty, encodeState writes Points as null; once it is
  // true, an empty table is written as [].
  EXPECT_FALSE(p.PointsSet);
  EXPECT_EQ(fresh(presets[18], false).SightH, 5.0);
}

TEST(PresetByID, ExactIDsOnly) {
  auto r = presetByID("308-175");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, presets[14]);
  EXPECT_FALSE(presetByID("custom-1").has_value());
  // A trailing blank, a shorter prefix and another letter case all miss. This is stricter than the
  // member names in the state file, which decodeState also accepts in any letter case.
  EXPECT_FALSE(presetByID("308-175 ").has_value());
  EXPECT_FALSE(presetByID("308-17").has_value());
  EXPECT_FALSE(presetByID("22LR-40").has_value());
}

// Each row damages one field of a default state and says what sanitize must leave there. The rows
// named "stays", and others at the ends of a range, guard against a repair that is too eager: with
// 19 profiles, Sel 18 is the last valid index and 19 the first that falls back to 0.
TEST(Sanitize, RepairsEachFieldToItsFallback) {
  struct Case {
    const char* what;
    // Plain function pointers suffice because the lambdas in the table capture nothing.
    void (*set)(State&);
    bool (*ok)(const State&);
  };
  const Case cases[] = {
      {"Sel = count", [](State& s) { s.Sel = 19; }, [](const State& s) { return s.Sel == 0; }},
      {"Sel -1", [](State& s) { s.Sel = -1; }, [](const State& s) { return s.Sel == 0; }},
      {"Sel 18 stays", [](State& s) { s.Sel = 18; }, [](const State& s) { return s.Sel == 18; }},
      {"Tab 4", [](State& s) { s.Tab = static_cast<Screen>(4); },
       [](const State& s) { return s.Tab == Screen::shot; }},
      {"Tab -1", [](State& s) { s.Tab = static_cast<Screen>(-1); },
       [](const State& s) { return s.Tab == Screen::shot; }},
      {"Tab 3 stays", [](State& s) { s.Tab = Screen::load; },
       [](const State& s) { return s.Tab == Screen::load; }},
      {"ShotPage 4", [](State& s) { s.ShotPage = 4; },
       [](const State& s) { return s.ShotPage == 0; }},
      {"ShotPage 1 stays", [](State& s) { s.ShotPage = 1; },
       [](const State& s) { return s.ShotPage == 1; }},
      {"ShotPage 3 (target and Coriolis) stays", [](State& s) { s.ShotPage = 3; },
       [](const State& s) { return s.ShotPage == 3; }},
      {"RiflePage -1", [](State& s) { s.RiflePage = -1; },
       [](const State& s) { return s.RiflePage == 0; }},
      {"RiflePage 1 stays", [](State& s) { s.RiflePage = 1; },
       [](const State& s) { return s.RiflePage == 1; }},
      {"WindClock 0", [](State& s) { s.WindClock = 0; },
       [](const State& s) { return s.WindClock == 3; }},
      {"WindClock 13", [](State& s) { s.WindClock = 13; },
       [](const State& s) { return s.WindClock == 3; }},
      {"WindClock 12", [](State& s) { s.WindClock = 12; },
       [](const State& s) { return s.WindClock == 12; }},
      {"WindClock 1", [](State& s) { s.WindClock = 1; },
       [](const State& s) { return s.WindClock == 1; }},
      {"CardStep 30", [](State& s) { s.CardStep = 30; },
       [](const State& s) { return s.CardStep == 50; }},
      {"CardStep NaN", [](State& s) { s.CardStep = std::nan(""); },
       [](const State& s) { return s.CardStep == 50; }},
      {"CardStep 10", [](State& s) { s.CardStep = 10; },
       [](const State& s) { return s.CardStep == 10; }},
      {"CardStep 100", [](State& s) { s.CardStep = 100; },
       [](const State& s) { return s.CardStep == 100; }},
      {"CardPage -2", [](State& s) { s.CardPage = -2; },
       [](const State& s) { return s.CardPage == 0; }},
      {"CardPage 7", [](State& s) { s.CardPage = 7; },
       [](const State& s) { return s.CardPage == 7; }},
      {"NextID 0", [](State& s) { s.NextID = 0; }, [](const State& s) { return s.NextID == 1; }},
      {"NextID -5", [](State& s) { s.NextID = -5; }, [](const State& s) { return s.NextID == 1; }},
      {"Turret 6", [](State& s) { s.Profiles[3].Turret = 6; },
       [](const State& s) { return s.Profiles[3].Turret == 0; }},
      {"Turret -1", [](State& s) { s.Profiles[3].Turret = -1; },
       [](const State& s) { return s.Profiles[3].Turret == 0; }},
      {"Turret 5", [](State& s) { s.Profiles[3].Turret = 5; },
       [](const State& s) { return s.Profiles[3].Turret == 5; }},
      {"VelSrc 3", [](State& s) { s.Profiles[0].VelSrc = static_cast<VelSource>(3); },
       [](const State& s) { return s.Profiles[0].VelSrc == VelSource::barrel; }},
      {"VelSrc -1", [](State& s) { s.Profiles[0].VelSrc = static_cast<VelSource>(-1); },
       [](const State& s) { return s.Profiles[0].VelSrc == VelSource::barrel; }},
      {"VelSrc 2", [](State& s) { s.Profiles[0].VelSrc = VelSource::loadTable; },
       [](const State& s) { return s.Profiles[0].VelSrc == VelSource::loadTable; }},
      // The figures the steppers keep in range are not repaired here.
      {"Range 5000", [](State& s) { s.Range = 5000; },
       [](const State& s) { return s.Range == 5000; }},
      {"BC 0", [](State& s) { s.Profiles[2].BC = 0; },
       [](const State& s) { return s.Profiles[2].BC == 0; }},
      {"Charge outside",
       [](State& s) {
         // The table spans charges 40 to 42, so 50 lies outside it, yet sanitize leaves it alone.
         // Pulling the charge into the span is seen in removePoint instead.
         s.prof().Points = {{40, 2500}, {42, 2600}};
         s.prof().Charge = 50;
       },
       [](const State& s) { return s.prof().Charge == 50; }},
  };
  for (const Case& c : cases) {
    // A new state for each row, so that no row sees what an earlier one changed.
    State s = defaultState();
    c.set(s);
    s.sanitize();
    EXPECT_TRUE(c.ok(s)) << c.what;
  }
}

// For lengths, diameter, twist and pressure, 0 means off and is kept, while a value that is set
// goes to the nearer limit: pressure 5 becomes 15 and 40 becomes 32, but -3 becomes 0. Twist is
// limited by size with its sign kept, so -2 becomes -5 and -40 becomes -20. PowderSens and
// PowderRefF may be negative and are limited on both sides. NaN becomes 0 in the rows that try it.
TEST(Sanitize, FieldInputsComeIntoTheirRanges) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    // Exactly one of the two pointers is set in each row: a field either belongs to a profile or
    // to the state itself.
    double Profile::*member;  // or, when null, stateMember
    double State::*stateMember;
    double in, out;
  };
  const Case cases[] = {
      {"TwistIn 0 stays off", &Profile::TwistIn, nullptr, 0, 0},
      {"TwistIn 10 stays", &Profile::TwistIn, nullptr, 10, 10},
      {"TwistIn -7.5 stays", &Profile::TwistIn, nullptr, -7.5, -7.5},
      {"TwistIn 30", &Profile::TwistIn, nullptr, 30, 20},
      {"TwistIn 2", &Profile::TwistIn, nullptr, 2, 5},
      {"TwistIn -2 keeps its hand", &Profile::TwistIn, nullptr, -2, -5},
      {"TwistIn -40 keeps its hand", &Profile::TwistIn, nullptr, -40, -20},
      {"TwistIn NaN", &Profile::TwistIn, nullptr, nan, 0},
      {"BulletLenIn 1.24 stays", &Profile::BulletLenIn, nullptr, 1.24, 1.24},
      {"BulletLenIn 5", &Profile::BulletLenIn, nullptr, 5, 3.0},
      {"BulletLenIn 0.1", &Profile::BulletLenIn, nullptr, 0.1, 0.3},
      {"BulletLenIn -1 is off", &Profile::BulletLenIn, nullptr, -1, 0},
      {"BulletLenIn NaN", &Profile::BulletLenIn, nullptr, nan, 0},
      {"BulletDiaIn 0.308 stays", &Profile::BulletDiaIn, nullptr, 0.308, 0.308},
      {"BulletDiaIn 0.1", &Profile::BulletDiaIn, nullptr, 0.1, 0.17},
      {"BulletDiaIn 0.6", &Profile::BulletDiaIn, nullptr, 0.6, 0.51},
      {"BulletDiaIn -0.3 is off", &Profile::BulletDiaIn, nullptr, -0.3, 0},
      {"PowderSens -1.5 stays", &Profile::PowderSens, nullptr, -1.5, -1.5},
      {"PowderSens 9", &Profile::PowderSens, nullptr, 9, 5},
      {"PowderSens -9", &Profile::PowderSens, nullptr, -9, -5},
      {"PowderSens NaN", &Profile::PowderSens, nullptr, nan, 0},
      {"PowderRefF 0 stays", &Profile::PowderRefF, nullptr, 0, 0},
      {"PowderRefF 200", &Profile::PowderRefF, nullptr, 200, 120},
      {"PowderRefF -100", &Profile::PowderRefF, nullptr, -100, -40},
      {"PowderRefF NaN", &Profile::PowderRefF, nullptr, nan, 0},
      {"TruedMV -5", &Profile::TruedMV, nullptr, -5, 0},
      {"TruedMV 2650 stays", &Profile::TruedMV, nullptr, 2650, 2650},
      {"Pressure 0 stays off", nullptr, &State::Pressure, 0, 0},
      {"Pressure 29.92 stays", nullptr, &State::Pressure, 29.92, 29.92},
      {"Pressure 40", nullptr, &State::Pressure, 40, 32},
      {"Pressure 5", nullptr, &State::Pressure, 5, 15},
      {"Pressure -3 is off", nullptr, &State::Pressure, -3, 0},
      {"Pressure NaN", nullptr, &State::Pressure, nan, 0},
      {"Humidity 55 stays", nullptr, &State::Humidity, 55, 55},
      {"Humidity 150", nullptr, &State::Humidity, 150, 100},
      {"Humidity -5", nullptr, &State::Humidity, -5, 0},
      {"Humidity NaN", nullptr, &State::Humidity, nan, 0},
  };
  for (const Case& c : cases) {
    State s = defaultState();
    // A reference into the state, so the same name sets the input and reads the result; it relies
    // on sanitize not reallocating the profile list. Profile 4 is not the selected one (14), which
    // shows that the repair reaches beyond the selection.
    double& v = c.member ? s.Profiles[4].*c.member : s.*c.stateMember;
    v = c.in;
    s.sanitize();
    EXPECT_EQ(v, c.out) << c.what;
    // Nothing else of the state moves.
    v = 0;
    s.sanitize();
    // These fields are all 0 in a default state, so putting the tested one back to 0 must give the
    // default state again. A difference here means that sanitize moved some other field.
    EXPECT_EQ(s, defaultState()) << c.what;
  }
}

// With no profiles there is no valid index, so Sel rests at 0 and prof() has nothing to refer to.
// A file cannot bring this about: parseState refuses an empty list.
TEST(Sanitize, EmptyProfileListKeepsSelZero) {
  State s{};
  s.Sel = 3;
  s.sanitize();
  EXPECT_EQ(s.Sel, 0);
  EXPECT_EQ(s.CardStep, 50);
  EXPECT_EQ(s.NextID, 1);
  EXPECT_EQ(s.WindClock, 3);
}

TEST(Prof, IsAReferenceIntoTheList) {
  State s = defaultState();
  // The write must reach the stored profile; if prof() returned a copy, edits made through it
  // would be lost.
  s.prof().BC = 0.3;
  EXPECT_EQ(s.Profiles[14].BC, 0.3);
}

TEST(FreeCustomNumber, NeverAnIDInTheList) {
  // Builds a default state with the given NextID and one custom profile for each number taken.
  // NextID is set directly, so it may clash with the list as it can in a file edited by hand.
  const auto withCustoms = [](std::int64_t next, std::initializer_list<std::int64_t> taken) {
    State s = defaultState();
    s.NextID = next;
    for (std::int64_t n : taken) {
      // Copied by value before the push_back, which may reallocate the list and would leave a
      // reference into it dangling. Sel does not move, so each copy comes from the same preset.
      Profile c = s.prof();
      c.Custom = true;
      c.ID = "custom-" + std::to_string(n);
      s.Profiles.push_back(c);
    }
    return s;
  };
  // The search starts at NextID and goes up: with 5, 6 and 8 taken it passes 5 and 6 and stops at
  // 7. If it finds nothing free up to maxNextID it starts again from 1: with the ceiling, 1 and 3
  // taken the answer is 2.
  struct Case {
    const char* what;
    State s;
    std::int64_t want;
  } cases[] = {
      {"nothing taken", withCustoms(1, {}), 1},
      {"NextID itself", withCustoms(7, {3}), 7},
      {"taken at and after NextID (an edited file)", withCustoms(5, {5, 6, 8}), 7},
      {"at the ceiling, free", withCustoms(maxNextID, {1}), maxNextID},
      {"at the ceiling, taken: the lowest free number", withCustoms(maxNextID, {maxNextID, 1, 3}),
       2},
      {"up to the ceiling, all taken", withCustoms(maxNextID - 1, {maxNextID - 1, maxNextID, 1}),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(freeCustomNumber(c.s), c.want);
  }
}

// ---- Changes the screens make ------------------------------------------------

TEST(ProfileList, SelectWrapsAroundTheList) {
  State s = defaultState();
  // Signed like Sel, to compare with it without mixing signs; with the 19 presets it is 18.
  const auto last = static_cast<std::int64_t>(s.Profiles.size()) - 1;
  s.Sel = 0;
  s.selectPrev();
  EXPECT_EQ(s.Sel, last);
  s.selectNext();
  EXPECT_EQ(s.Sel, 0);
  s.selectNext();
  EXPECT_EQ(s.Sel, 1);
}

TEST(ProfileList, CopyAppendsANumberedCustomCopyWithItsOwnTable) {
  State s = defaultState();  // ".308 Win 175 gr SMK", NextID 1
  s.prof().Points = {{40, 2500}, {42, 2600}};
  s.prof().Zero = 250;
  s.copyProfile();
  // The copy goes to the end, index 19 after presets 0 to 18, and becomes the selection, so prof()
  // below means the copy.
  ASSERT_EQ(s.Profiles.size(), 20u);
  EXPECT_EQ(s.Sel, 19);
  EXPECT_EQ(s.prof().ID, "custom-1");
  EXPECT_EQ(s.prof().Name, "Custom 1: .308 Win 175 gr SMK");
  EXPECT_TRUE(s.prof().Custom);
  EXPECT_EQ(s.prof().Zero, 250);
  // The number just used is not offered again: NextID has moved past it.
  EXPECT_EQ(s.NextID, 2);
  s.prof().Points.clear();  // the copy's table is its own
  // Clearing the copy's table must leave the two points of the preset it came from.
  EXPECT_EQ(s.Profiles[14].Points.size(), 2u);
  // A copy of a copy takes the base name, not a second prefix.
  s.copyProfile();
  EXPECT_EQ(s.prof().Name, "Custom 2: .308 Win 175 gr SMK");
  EXPECT_EQ(s.NextID, 3);
}

// The presets hold indices 0 to 18, so the two copies land at 19 and 20.
TEST(ProfileList, DeleteTakesOnlyACustomProfileAndSelectsTheNextOrTheLast) {
  State s = defaultState();
  s.copyProfile();  // custom-1, last
  // Back to the preset, since copyProfile selects the copy it makes and the second copy should not
  // be a copy of the first.
  s.Sel = 14;
  s.copyProfile();  // custom-2, last
  s.Sel = 19;       // custom-1, with custom-2 after it
  ASSERT_TRUE(s.deleteProfile());
  EXPECT_EQ(s.Profiles.size(), 20u);
  // Sel keeps its number: removing index 19 moves custom-2 down from 20 into its place.
  EXPECT_EQ(s.Sel, 19);
  EXPECT_EQ(s.prof().ID, "custom-2");
  ASSERT_TRUE(s.deleteProfile());  // the last: the one before it is selected
  // Only 19 profiles remain, so an index of 19 would be past the end and Sel steps back by one.
  EXPECT_EQ(s.Sel, 18);
  EXPECT_EQ(s.prof().ID, "338lm-250");
  const State before = s;
  EXPECT_FALSE(s.deleteProfile()) << "a preset is never deleted";
  EXPECT_EQ(s, before);
  State one;
  one.Profiles = {fresh(presets[0], false)};
  // Marked as custom so that the rule for presets cannot be the reason for the refusal; only the
  // rule about the last profile is left.
  one.Profiles[0].Custom = true;
  EXPECT_FALSE(one.deleteProfile()) << "the list never becomes empty";
  EXPECT_EQ(one.Profiles.size(), 1u);
}

TEST(ProfileList, ResetRestoresThePresetRowInTheCurrentUnits) {
  State s = defaultState();
  // Switched before the edits, because the reset must use the state's units of the moment: a sight
  // height of 2.0, not the 5.0 the profile was first built with.
  s.setImperial(true);
  s.prof().BC = 0.5;
  s.prof().Turret = 3;
  s.prof().Points = {{40, 2500}};
  ASSERT_TRUE(s.resetProfile());
  EXPECT_EQ(s.prof(), fresh(presets[14], true));
  EXPECT_EQ(s.prof().SightH, 2.0);
  // The reset finds its row by ID, so a profile whose ID is not in the table has nothing to go
  // back to. It must then return false and change nothing, the edited BC included.
  s.prof().ID = "gone-from-the-table";
  s.prof().BC = 0.5;
  const State before = s;
  EXPECT_FALSE(s.resetProfile());
  EXPECT_EQ(s, before);
}

TEST(LoadTable, RemovePointKeepsTheChargeInTheSpanAndTheTableWrittenAsEmptied) {
  Profile p = fresh(presets[14], false);
  p.Points = {{40, 2500}, {41, 2550}, {42, 2600}};
  p.Charge = 42;
  // Index 3 equals the size, the first one out of range: refused, with the table unchanged.
  EXPECT_FALSE(p.removePoint(3));
  EXPECT_EQ(p.Points.size(), 3u);
  ASSERT_TRUE(p.removePoint(2));
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40, 2500}, {41, 2550}}));
  // Without the point at 42 the table spans 40 to 41, so the charge of 42 comes down to 41, the
  // new upper end.
  EXPECT_EQ(p.Charge, 41);
  ASSERT_TRUE(p.removePoint(0));
  ASSERT_TRUE(p.removePoint(0));
  EXPECT_TRUE(p.Points.empty());
  EXPECT_EQ(p.Charge, 41) << "an empty table leaves the charge alone";
  // A table the user emptied is written as [], one never filled as null.
  State s = defaultState();
  // Copies the whole profile, PointsSet included. That flag was false after fresh, so finding []
  // in the document shows that removePoint set it.
  s.prof() = p;
  const std::optional<std::string> doc = encodeState(s);
  ASSERT_TRUE(doc.has_value());
  // The other profiles have never held a point and are written as null, so only this one can
  // match. The text searched for depends on the writer's exact spacing.
  EXPECT_NE(doc->find("\"Points\": []"), std::string::npos);
}

TEST(LoadTable, TheSwitchGoesToTheTableAndBackToTheBarrelEstimate) {
  Profile p = fresh(presets[14], false);
  p.setVelSrc(VelSource::chronograph);
  EXPECT_EQ(p.VelSrc, VelSource::chronograph);
  p.toggleLoadTable();
  EXPECT_EQ(p.VelSrc, VelSource::loadTable);
  p.toggleLoadTable();
  // The source in use before the table, the chronograph, is not remembered: switching off always
  // lands on the barrel estimate.
  EXPECT_EQ(p.VelSrc, VelSource::barrel);
}

TEST(Turrets, TheProfilesRowIsCheckedAgainstTheTable) {
  Profile p = fresh(presets[14], false);
  for (std::int64_t t : {0, 3, 5}) {
    p.Turret = t;
    // Addresses are compared, so the result must be the table's own row and not an equal copy.
    EXPECT_EQ(&p.turretRow(), &turrets[static_cast<std::size_t>(t)]);
  }
  // An index outside the table gives row 0 even when sanitize has not run on the profile. The
  // largest integer is included because a check that narrows the value first could let it through.
  for (std::int64_t t :
       {std::int64_t{-1}, std::int64_t{6}, std::numeric_limits<std::int64_t>::max()}) {
    p.Turret = t;
    EXPECT_EQ(&p.turretRow(), &turrets[0]) << t;
  }
}

TEST(Tabs, SetTabAndTheNumbersTheFileKeeps) {
  State s = defaultState();
  s.setTab(Screen::load);
  EXPECT_EQ(s.Tab, Screen::load);
  // The file stores these enums as plain numbers, so reordering the enumerators would change the
  // meaning of files already saved.
  EXPECT_EQ(static_cast<std::int64_t>(Screen::card), 1);
  EXPECT_EQ(static_cast<std::int64_t>(VelSource::loadTable), 2);
  const std::optional<std::string> doc = encodeState(s);
  ASSERT_TRUE(doc.has_value());
  // The comma ends the number, so 3 cannot match the start of a longer one. It is there because
  // Range, which is always written, follows Tab.
  EXPECT_NE(doc->find("\"Tab\": 3,"), std::string::npos);
}

// ---- Figures from a file ---------------------------------------------------------

TEST(BringIntoRange, FiguresNoScreenCanSetAreBroughtToTheNearerEnd) {
  struct Case {
    const char* what;
    bool imperial;
    std::function<void(State&)> set;
    std::function<double(const State&)> get;
    // The limit is the wider of the stepper's own and the other system's converted: 10 yards is
    // 9.144 m, so the metric minimum range is 9; 2500 m is about 2734 yards; 50 degrees C is 122
    // F, above the stepper's 120; and 6 inches is 15.24 cm, rounded to 15.2.
    double want;
    const char* name;
  } cases[] = {
      {"negative range", false, [](State& s) { s.Range = -50; },
       [](const State& s) { return s.Range; }, 9, "Range"},
      {"range past the stepper, imperial", true, [](State& s) { s.Range = 5000; },
       [](const State& s) { return s.Range; }, 2734, "Range"},
      {"500 degrees", false, [](State& s) { s.Temp = 500; }, [](const State& s) { return s.Temp; },
       50, "Temp"},
      {"500 degrees F", true, [](State& s) { s.Temp = 500; }, [](const State& s) { return s.Temp; },
       122, "Temp"},
      {"angle", false, [](State& s) { s.Angle = -90; }, [](const State& s) { return s.Angle; }, -60,
       "Angle"},
      {"zero BC", false, [](State& s) { s.prof().BC = 0; },
       [](const State& s) { return s.prof().BC; }, 0.05, "BC"},
      {"negative zero range", true, [](State& s) { s.prof().Zero = -100; },
       [](const State& s) { return s.prof().Zero; }, 10, "Zero"},
      {"no chronograph velocity", false, [](State& s) { s.prof().ChronoMV = 0; },
       [](const State& s) { return s.prof().ChronoMV; }, 300, "ChronoMV"},
      {"sight height, metric", false, [](State& s) { s.prof().SightH = 40; },
       [](const State& s) { return s.prof().SightH; }, round(2.54 * 6, 0.1), "SightH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    State s = defaultState();
    // Units first, then the bad figure, so that the figure is judged as given and not after a
    // conversion.
    s.setImperial(c.imperial);
    c.set(s);
    // This call also makes the repair that the next check reads, so it has to come first. Exactly
    // one name means that no other figure of the default state was out of range.
    EXPECT_EQ(bringIntoRange(s), std::vector<std::string>{c.name});
    EXPECT_EQ(c.get(s), c.want);
    EXPECT_TRUE(bringIntoRange(s).empty()) << "a second pass changes nothing";
  }
}

// Whatever the steppers reach in one system, switched to the other, is
// inside: a file the program wrote never changes when read.
TEST(BringIntoRange, TheStepperLimitsInEitherUnitsAreInside) {
  // Four rounds: both ends of the steppers, each starting in either system.
  for (bool imperial : {false, true}) {
    for (bool top : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (imperial ? "imperial" : "metric") << (top ? " top" : " bottom"));
      State s = defaultState();
      s.setImperial(imperial);
      s.Range = top ? 2500 : 10;
      s.WindSpeed = top ? 100 : 0;
      s.Angle = top ? 60 : -60;
      // -40 needs no choice of units, being the same temperature on both scales. The top differs:
      // 50 C is 122 F, but the imperial stepper ends at 120.
      s.Temp = top ? (imperial ? 120 : 50) : -40;
      // 15000 ft is 4572 m, more than the metric stepper's 4500, so the metric range must be wide
      // enough to hold it after a switch.
      s.Alt = top ? (imperial ? 15000 : 4500) : 0;
      // Every profile is set, not just the selected one, since a single figure out of range in any
      // of them would be reported.
      for (Profile& p : s.Profiles) {
        p.WeightGr = top ? 800 : 15;
        p.BC = top ? 1.2 : 0.05;
        p.FpsPerIn = top ? 80 : 0;
        p.Barrel = top ? 40 : 4;
        p.ChronoMV = top ? 4500 : 300;
        p.NewCharge = top ? 150 : 1;
        p.NewFPS = top ? 4500 : 300;
        p.Zero = top ? 600 : 10;
        p.SightH = top ? (imperial ? 6 : 15) : 0;
      }
      // The check may alter what it is given, so it works on a copy and the switch below starts
      // from the exact stepper values.
      State same = s;
      EXPECT_TRUE(bringIntoRange(same).empty());
      s.setImperial(!imperial);
      const State switched = s;
      EXPECT_TRUE(bringIntoRange(s).empty());
      // The returned names alone would miss a figure that was changed without being named, so the
      // whole state is compared as well.
      EXPECT_EQ(s, switched);
      s.setImperial(imperial);
      // Converting back can round a second time, so this asks only that the figures are in range,
      // not that they equal the starting ones.
      EXPECT_TRUE(bringIntoRange(s).empty()) << "and back";
    }
  }
}

}  // namespace
}  // namespace vantrel::model
