#include "model/state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantrel::model {
namespace {

TEST(Round, HalvesGoAwayFromZero) {
  EXPECT_EQ(round(2.5, 1), 3);
  EXPECT_EQ(round(-2.5, 1), -3);
  EXPECT_EQ(round(2.4, 1), 2);
  EXPECT_EQ(round(41.97, 0.1), 420 * 0.1);
  EXPECT_EQ(round(330, 50), 350);
  EXPECT_EQ(round(-0.04, 0.1), 0);
}

TEST(Presets, TableRows) {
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
  EXPECT_EQ(s.Sel, 14);
  EXPECT_EQ(s.prof().Name, ".308 Win 175 gr SMK");
  EXPECT_FALSE(s.Imperial);
  EXPECT_EQ(s.Tab, 0);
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
    EXPECT_EQ(s.Profiles[i], fresh(presets[i], false)) << i;
    EXPECT_EQ(s.Profiles[i].Zero, 100);
    EXPECT_EQ(s.Profiles[i].SightH, 5.0);
  }
  // Valid as built: the repair pass has nothing to change.
  State t = s;
  t.sanitize();
  EXPECT_EQ(t, s);
}

TEST(Fresh, WorkingValuesFromTheRow) {
  Profile p = fresh(presets[18], true);
  EXPECT_EQ(p.ID, "338lm-250");
  EXPECT_EQ(p.Barrel, 27);
  EXPECT_EQ(p.ChronoMV, 2970);
  EXPECT_EQ(p.NewFPS, 2970);
  EXPECT_EQ(p.NewCharge, 40);
  EXPECT_EQ(p.Zero, 100);
  EXPECT_EQ(p.SightH, 2.0);
  EXPECT_EQ(p.VelSrc, 0);
  EXPECT_EQ(p.Charge, 0);
  EXPECT_TRUE(p.Points.empty());
  EXPECT_FALSE(p.PointsSet);
  EXPECT_EQ(fresh(presets[18], false).SightH, 5.0);
}

TEST(PresetByID, ExactIDsOnly) {
  auto r = presetByID("308-175");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, presets[14]);
  EXPECT_FALSE(presetByID("custom-1").has_value());
  EXPECT_FALSE(presetByID("308-175 ").has_value());
  EXPECT_FALSE(presetByID("308-17").has_value());
  EXPECT_FALSE(presetByID("22LR-40").has_value());
}

TEST(Sanitize, RepairsEachFieldToItsFallback) {
  struct Case {
    const char* what;
    void (*set)(State&);
    bool (*ok)(const State&);
  };
  const Case cases[] = {
      {"Sel = count", [](State& s) { s.Sel = 19; }, [](const State& s) { return s.Sel == 0; }},
      {"Sel -1", [](State& s) { s.Sel = -1; }, [](const State& s) { return s.Sel == 0; }},
      {"Sel 18 stays", [](State& s) { s.Sel = 18; }, [](const State& s) { return s.Sel == 18; }},
      {"Tab 4", [](State& s) { s.Tab = 4; }, [](const State& s) { return s.Tab == 0; }},
      {"Tab -1", [](State& s) { s.Tab = -1; }, [](const State& s) { return s.Tab == 0; }},
      {"Tab 3 stays", [](State& s) { s.Tab = 3; }, [](const State& s) { return s.Tab == 3; }},
      {"ShotPage 2", [](State& s) { s.ShotPage = 2; },
       [](const State& s) { return s.ShotPage == 0; }},
      {"ShotPage 1 stays", [](State& s) { s.ShotPage = 1; },
       [](const State& s) { return s.ShotPage == 1; }},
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
      {"VelSrc 3", [](State& s) { s.Profiles[0].VelSrc = 3; },
       [](const State& s) { return s.Profiles[0].VelSrc == 0; }},
      {"VelSrc -1", [](State& s) { s.Profiles[0].VelSrc = -1; },
       [](const State& s) { return s.Profiles[0].VelSrc == 0; }},
      {"VelSrc 2", [](State& s) { s.Profiles[0].VelSrc = 2; },
       [](const State& s) { return s.Profiles[0].VelSrc == 2; }},
      // The figures the steppers keep in range are not repaired here.
      {"Range 5000", [](State& s) { s.Range = 5000; },
       [](const State& s) { return s.Range == 5000; }},
      {"BC 0", [](State& s) { s.Profiles[2].BC = 0; },
       [](const State& s) { return s.Profiles[2].BC == 0; }},
      {"Charge outside",
       [](State& s) {
         s.prof().Points = {{40, 2500}, {42, 2600}};
         s.prof().Charge = 50;
       },
       [](const State& s) { return s.prof().Charge == 50; }},
  };
  for (const Case& c : cases) {
    State s = defaultState();
    c.set(s);
    s.sanitize();
    EXPECT_TRUE(c.ok(s)) << c.what;
  }
}

TEST(Sanitize, FieldInputsComeIntoTheirRanges) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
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
    double& v = c.member ? s.Profiles[4].*c.member : s.*c.stateMember;
    v = c.in;
    s.sanitize();
    EXPECT_EQ(v, c.out) << c.what;
    // Nothing else of the state moves.
    v = 0;
    s.sanitize();
    EXPECT_EQ(s, defaultState()) << c.what;
  }
}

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
  s.prof().BC = 0.3;
  EXPECT_EQ(s.Profiles[14].BC, 0.3);
}

TEST(FreeCustomNumber, NeverAnIDInTheList) {
  const auto withCustoms = [](std::int64_t next, std::initializer_list<std::int64_t> taken) {
    State s = defaultState();
    s.NextID = next;
    for (std::int64_t n : taken) {
      Profile c = s.prof();
      c.Custom = true;
      c.ID = "custom-" + std::to_string(n);
      s.Profiles.push_back(c);
    }
    return s;
  };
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

}  // namespace
}  // namespace vantrel::model
