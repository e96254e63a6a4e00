// Wind zones, the bracket, a moving target and the Earth's rotation in the
// model: the state file's members, their repair, the shot they make and the
// lead and bracket worked out from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/card.h"
#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {
namespace {

constexpr double mphToFps = 5280.0 / 3600;

const char* const newMembers[] = {"Zones",    "WindSpreadMph", "TargetMph", "TargetClock",
                                  "Coriolis", "LatitudeDeg",   "AzimuthDeg"};

TEST(WindMembers, AbsentUntilSetAndRoundTripWhenSet) {
  const State first = defaultState();
  const std::string doc = *encodeState(first);
  for (const char* m : newMembers)
    EXPECT_EQ(doc.find(std::string("\"") + m + "\""), std::string::npos) << m;

  State s = first;
  s.Zones = {{900, 12, 2}, {1800, 5.5, 10}};
  s.WindSpreadMph = 2;
  s.TargetMph = 3;
  s.TargetClock = 9;
  s.Coriolis = true;
  s.LatitudeDeg = -33.5;
  s.AzimuthDeg = 271;
  const std::string set = *encodeState(s);
  for (const char* m : newMembers)
    EXPECT_NE(set.find(std::string("\"") + m + "\""), std::string::npos) << m;
  // After the pages, in the order above, each zone as a record of its own.
  EXPECT_NE(set.find(" \"Zones\": [\n  {\n   \"FromFt\": 900,\n   \"SpeedMph\": 12,\n"
                     "   \"Clock\": 2\n  },\n"),
            std::string::npos)
      << set;
  auto back = parseState(set);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);
}

TEST(WindMembers, OutOfRangeIsBroughtInWithTheNotice) {
  struct Case {
    const char* json;  // the members beside one profile
    const char* changed;
    std::vector<Zone> zones;
  };
  const std::vector<Zone> none;
  for (const Case& c : {
           // Out of order, too close, too many: sorted, the close one dropped, three kept.
           Case{R"("Zones": [{"FromFt": 2000, "SpeedMph": 5, "Clock": 3},
                {"FromFt": 600, "SpeedMph": 8, "Clock": 9},
                {"FromFt": 620, "SpeedMph": 9, "Clock": 9},
                {"FromFt": 3000, "SpeedMph": 1, "Clock": 1},
                {"FromFt": 4000, "SpeedMph": 2, "Clock": 2}])",
                "Zones",
                {{600, 8, 9}, {2000, 5, 3}, {3000, 1, 1}}},
           // Each figure brought into its range; a clock off the dial is 3.
           Case{R"("Zones": [{"FromFt": 0, "SpeedMph": 500, "Clock": 13},
                {"FromFt": 1e9, "SpeedMph": -4, "Clock": 0}, null])",
                "Zones",
                {{30, 100, 3}, {15000, 0, 3}}},
           Case{R"("WindSpreadMph": 50)", "WindSpreadMph", none},
           Case{R"("TargetMph": -3)", "TargetMph", none},
           Case{R"("TargetMph": 4, "TargetClock": 14)", "TargetClock", none},
           Case{R"("TargetMph": 4)", "TargetClock", none},
           Case{R"("LatitudeDeg": -95)", "LatitudeDeg", none},
           Case{R"("AzimuthDeg": 370)", "AzimuthDeg", none},
           Case{R"("AzimuthDeg": -90)", "AzimuthDeg", none},
       }) {
    const std::string doc = std::string(R"({"Profiles": [{"ID": "308-175", "BC": 0.243,
        "ChronoMV": 2600, "VelSrc": 1, "WeightGr": 175, "Zero": 100}], "Range": 300,
        "WindSpeed": 10, "WindClock": 3, "Temp": 15, "Alt": 100, )") +
                            c.json + "}";
    std::vector<std::string> changed;
    auto s = parseState(doc, &changed);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_NE(std::ranges::find(changed, std::string(c.changed)), changed.end()) << c.json;
    // Nothing else was lost.
    EXPECT_EQ(s->Range, 300) << c.json;
    EXPECT_EQ(s->prof().BC, 0.243) << c.json;
    if (std::string(c.changed) == "Zones") EXPECT_EQ(s->Zones, c.zones) << c.json;
    EXPECT_LE(s->WindSpreadMph, 20);
    EXPECT_GE(s->TargetMph, 0);
    EXPECT_TRUE(s->TargetMph == 0 || (s->TargetClock >= 1 && s->TargetClock <= 12)) << c.json;
    EXPECT_GE(s->LatitudeDeg, -90);
    EXPECT_TRUE(s->AzimuthDeg >= 0 && s->AzimuthDeg < 360) << s->AzimuthDeg;
    const double r = s->distFt(1000);
    for (const solver::Point& p : solver::Solve(s->shot(), {&r, 1})) {
      EXPECT_TRUE(std::isfinite(p.ElevMil()) && std::isfinite(p.WindMil())) << c.json;
      EXPECT_TRUE(std::isfinite(s->leadMil(p))) << c.json;
    }
  }
  // The bearing keeps its direction: 370 is 10, -90 is 270.
  auto s = parseState(
      R"({"Profiles": [{"ID": "308-175", "BC": 0.243, "ChronoMV": 2600}], "AzimuthDeg": -90})");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->AzimuthDeg, 270);
}

TEST(WindShot, ZonesAndTheEarthReachTheSolverInItsUnits) {
  State s = defaultState();
  s.Imperial = true;
  s.Zones = {{900, 12, 2}};
  ASSERT_EQ(s.shot().Zones.size(), 1u);
  EXPECT_EQ(s.shot().Zones[0].FromFt, 900);
  EXPECT_DOUBLE_EQ(s.shot().Zones[0].WindFps, 12 * mphToFps);
  EXPECT_EQ(s.shot().Zones[0].Clock, 2);
  // Latitude and bearing count only with Coriolis on.
  s.LatitudeDeg = 45;
  s.AzimuthDeg = 90;
  EXPECT_FALSE(s.shot().Coriolis);
  EXPECT_EQ(s.shot().LatitudeDeg, 0);
  s.Coriolis = true;
  EXPECT_EQ(s.shot().LatitudeDeg, 45);
  EXPECT_EQ(s.shot().AzimuthDeg, 90);
}

// The bracket's ends are the shots with every wind d weaker and stronger:
// the same rows, to the bit, as a state whose winds were set so by hand.
TEST(WindBracket, EqualsTwoSingleWindSolves) {
  State s = defaultState();
  s.Imperial = true;
  s.WindSpeed = 10;
  s.Zones = {{1200, 3, 9}};
  s.WindSpreadMph = 4;
  const std::vector<double> at{900, 1500, 3000};
  State weak = s, strong = s;
  weak.WindSpreadMph = strong.WindSpreadMph = 0;
  weak.WindSpeed = 6;
  weak.Zones[0].SpeedMph = 0;  // 3 - 4, never below 0
  strong.WindSpeed = 14;
  strong.Zones[0].SpeedMph = 7;
  const auto lo = solver::Solve(s.bracketShot(-1), at), hi = solver::Solve(s.bracketShot(1), at);
  const auto w = solver::Solve(weak.shot(), at), g = solver::Solve(strong.shot(), at);
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_EQ(lo[i], w[i]) << at[i];
    EXPECT_EQ(hi[i], g[i]) << at[i];
  }
  // A 9 o'clock zone past 400 yd: the bracket brackets the set wind.
  const auto mid = solver::Solve(s.shot(), at);
  EXPECT_LT(lo[2].WindMil(), mid[2].WindMil());
  EXPECT_GT(hi[2].WindMil(), mid[2].WindMil());
}

TEST(Lead, ByItsFormula) {
  State s = defaultState();
  solver::Point p{};
  p.RangeFt = 3000;
  p.OK = true;
  p.TOF = 1.5;
  EXPECT_EQ(s.leadMil(p), 0);  // no target speed
  s.TargetMph = 3;
  // 3 mph is 4.4 ft/s: 6.6 ft in 1.5 s across 3000 ft.
  struct Case {
    std::int64_t clock;
    double mil;
  };
  for (const Case& c :
       {Case{3, 1000 * std::atan(6.6 / 3000)}, Case{9, -1000 * std::atan(6.6 / 3000)},
        Case{2, 1000 * std::atan(6.6 * std::sqrt(3) / 2 / 3000)}, Case{12, 0}, Case{6, 0}}) {
    s.TargetClock = c.clock;
    EXPECT_NEAR(s.leadMil(p), c.mil, 1e-12) << c.clock;
  }
  p.OK = false;
  EXPECT_EQ(s.leadMil(p), 0);
}

// The zone steppers keep each start 30 ft clear of its neighbours, on the grid.
TEST(ZoneSteppers, KeepTheZonesRising) {
  State s = defaultState();  // metric
  s.Zones = {{300, 10, 3}, {900, 10, 3}};
  const Quantity& from1 = quantity(Member(&Zone::FromFt, 1));
  const Limits l = stepLimits(from1, s);
  EXPECT_EQ(l.lo, 125);   // 330 ft is 100.6 m: the first 25 m at or above it
  EXPECT_EQ(l.hi, 4550);  // 15000 ft is 4572 m
  // A step below the bottom turns the zone off, and the tidy drops it.
  s.Zones[1].FromFt = 125 / 0.3048;
  stepNow(from1, s, -25);
  EXPECT_EQ(s.Zones[1].FromFt, 0);
  s.sanitize();
  ASSERT_EQ(s.Zones.size(), 1u);
  EXPECT_EQ(s.Zones[0].FromFt, 300);
  // Zone 0's top is 30 ft short of nothing: the farthest start.
  EXPECT_EQ(stepLimits(quantity(Member(&Zone::FromFt, 0)), s).hi, 4550);
}

// Metric winds in m/s: the same km/h kept in the file, shown and stepped in
// whole and half metres per second; the other wind speeds too.
TEST(WindMps, ShownAndSteppedInMetresPerSecond) {
  State s = defaultState();  // 10 km/h
  EXPECT_EQ(encodeState(s)->find("WindMps"), std::string::npos);
  s.WindMps = true;
  EXPECT_NE(encodeState(s)->find(" \"WindMps\": true"), std::string::npos);
  const Quantity& wind = quantity(&State::WindSpeed, s);
  EXPECT_TRUE(wind.mps);
  EXPECT_EQ(valueText(wind, s), "2.8 m/s");  // 10 / 3.6
  stepNow(wind, s, 0.5);
  // 2.78 + 0.5 snapped to the half metre, kept in km/h.
  EXPECT_NEAR(s.WindSpeed, 3.5 * 3.6, 1e-12);
  EXPECT_EQ(valueText(wind, s), "3.5 m/s");
  EXPECT_EQ(s.windUnit(), std::string("m/s"));
  EXPECT_EQ(s.windStr(10), "4.5 m/s");  // 10 mph
  EXPECT_EQ(conditionsLine(s).rfind("Wind 3.5 m/s from 3 o'clock", 0), 0u) << conditionsLine(s);
  // The solution is the km/h one's: the same wind.
  State kmh = s;
  kmh.WindMps = false;
  EXPECT_EQ(s.shot(), kmh.shot());
  const Quantity& spread = quantity(&State::WindSpreadMph, s);
  stepNow(spread, s, 1);
  EXPECT_NEAR(s.WindSpreadMph, 1 / 0.44704, 1e-12);
  EXPECT_EQ(valueText(spread, s), "\u00b11.0 m/s");
  // Imperial winds stay in mph whatever the choice.
  s.setImperial(true);
  EXPECT_FALSE(quantity(&State::WindSpeed, s).mps);
  EXPECT_EQ(s.windUnit(), std::string("mph"));
}

}  // namespace
}  // namespace vantrel::model
