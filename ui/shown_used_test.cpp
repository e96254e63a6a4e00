// What the solution uses is what the screens show: turning an input on
// changes nothing by itself, a barometer's reading is said to stand for the
// altitude, and a turret's travel ends the card and is said on SHOT.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/format.h"
#include "model/card.h"
#include "testkit/testing.h"
#include "ui/app.h"

namespace vantrel::ui {
namespace {

using namespace vantrel::testkit;

double elevAt(const State& s, double range) {
  const double ft[] = {s.distFt(range)};
  return solver::Solve(s.shot(), ft).front().ElevMil();
}

// ---- The powder ------------------------------------------------------------------

// A cold morning at 1000 m: with the reference left at 0 degF, turning the
// sensitivity on would move the velocity by 27 degF's worth at once.
TEST(ShownIsUsed, TurningThePowderOnChangesNothingUntilTheDayDoes) {
  for (const bool imperial : {false, true}) {
    SCOPED_TRACE(imperial ? "imperial" : "metric");
    State s = defaultState();
    s.setImperial(imperial);
    s.Range = 1000;
    s.Temp = imperial ? 27 : -3;
    s.Tab = Screen::rifle;
    s.RiflePage = 1;
    AppFixture f(s);
    const double mv = f.state().muzzle().FPS, elev = elevAt(f.state(), 1000);
    f.tap(imperial ? "RIFLE:POWDER-SENS:+1" : "RIFLE:POWDER-SENS:+0.5");
    ASSERT_TRUE(f.state().prof().powderOn());
    EXPECT_EQ(f.state().muzzle().FPS, mv);
    EXPECT_EQ(elevAt(f.state(), 1000), elev) << "the dial at 1000";
    // The page says what the velocity counts as measured at: today's air.
    const std::string air = imperial ? "27 \u00b0F" : "-3 \u00b0C";
    EXPECT_TRUE(f.drew(base::strf("Muzzle velocity %s at %s today; %s counts as measured at %s",
                                  f.state().velStr(mv).c_str(), air.c_str(),
                                  f.state().velStr(mv).c_str(), air.c_str())));
    // Five degrees warmer, the velocity moves by the sensitivity over them.
    const double sens = f.state().prof().PowderSens;
    f.tap("TAB:SHOT");
    f.tap("SHOT:TEMPERATURE:+5");
    EXPECT_NEAR(f.state().muzzle().FPS, mv + sens * (imperial ? 5 : 9), 1e-9);
  }
}

// A reference the user set stays while the sensitivity is stepped; only a
// sensitivity turned on from off starts it again.
TEST(ShownIsUsed, ASetReferenceStaysWhileTheSensitivityIsStepped) {
  State s = defaultState();
  s.setImperial(true);
  s.Temp = 40;
  s.prof().PowderSens = 1;
  s.prof().PowderRefF = 70;
  s.Tab = Screen::rifle;
  s.RiflePage = 1;
  AppFixture f(s);
  f.tap("RIFLE:POWDER-SENS:+1");
  EXPECT_EQ(f.state().prof().PowderSens, 2);
  EXPECT_EQ(f.state().prof().PowderRefF, 70);
}

// ---- The barometer ---------------------------------------------------------------

TEST(ShownIsUsed, WithABarometerTheAltitudeIsSaidToBeUnused) {
  for (const bool imperial : {false, true}) {
    SCOPED_TRACE(imperial ? "imperial" : "metric");
    State s = defaultState();
    s.setImperial(imperial);
    s.Range = 800;
    AppFixture f(s);
    EXPECT_FALSE(f.drew("not used: barometer"));
    EXPECT_TRUE(f.drew("of sea-level standard"));

    f.edit([&](State& st) { st.Pressure = 29.5; });
    const TextInk note = f.ink("not used: barometer");
    ASSERT_GT(note.x1, note.x0) << "said beside ALTITUDE";
    // Between the caption and the value, on their line.
    const TextInk caption = f.ink("ALTITUDE");
    const TextInk value = f.ink(base::strf("%.0f %s", f.state().Alt, imperial ? "ft" : "m"));
    EXPECT_GT(note.x0, caption.x1);
    EXPECT_LT(note.x1, value.x0);
    EXPECT_LT(note.y0, caption.y1);
    EXPECT_GT(note.y1, caption.y0);
    // Beside the air density: the reading it is made of.
    EXPECT_TRUE(
        f.drew(imperial ? "with the barometer's 29.50 inHg" : "with the barometer's 999 hPa"));
    EXPECT_FALSE(f.drew("of sea-level standard"));

    // What it says is so: the altitude moves and the solution does not.
    const double elev = elevAt(f.state(), 800);
    f.tap(imperial ? "SHOT:ALTITUDE:+1000" : "SHOT:ALTITUDE:+500");
    EXPECT_NE(f.state().Alt, s.Alt);
    EXPECT_EQ(elevAt(f.state(), 800), elev);
    EXPECT_GT(f.ink("not used: barometer").x1, 0);
  }
}

// ---- The turret's travel ---------------------------------------------------------

// The .308 175 gr at 100 m steps, with a 30 MIL turret: the card's ranges
// past 30 MIL do not get dialled.
State travelState(double travel, std::int64_t turret) {
  State s = defaultState();
  s.Tab = Screen::card;
  s.CardStep = 100;
  s.prof().Turret = turret;
  s.prof().TurretTravel = travel;
  return s;
}

TEST(ShownIsUsed, TheCardAndFartherStopWhereTheElevationPassesTheTravel) {
  struct Case {
    double travel;
    std::int64_t turret;
    double mil;  // the travel in milliradians
    const char* past;
  };
  const Case cases[] = {{30, 0, 30, ">30.0"}, {40, 2, 40 / solver::MilToMOA(1), ">40.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.past);
    AppFixture f(travelState(c.travel, c.turret));
    const int rows = f.app->layouts().card.rows;
    for (int i = 0; i < 30; ++i) f.tap("CARD:FARTHER");
    const State& s = f.state();
    const auto first = [&](std::int64_t page) { return 100.0 * (page * rows + 1); };
    // The last page starts within the travel, the next would not.
    EXPECT_LE(elevAt(s, first(s.CardPage)), c.mil);
    EXPECT_GT(elevAt(s, first(s.CardPage + 1)), c.mil);
    EXPECT_LT(s.CardPage, 10) << "the bullet still reaches farther";
    // Its lines past the travel say so instead of an elevation to dial.
    bool past = false;
    for (int j = 0; j < rows; ++j) past = past || elevAt(s, first(s.CardPage) + 100 * j) > c.mil;
    EXPECT_EQ(f.drew(c.past), past);
  }
  // Without a travel the card goes on past 30 MIL as before.
  AppFixture free(travelState(0, 0));
  for (int i = 0; i < 30; ++i) free.tap("CARD:FARTHER");
  EXPECT_GT(elevAt(free.state(), 100.0 * (free.state().CardPage * 21 + 1)), 30);
}

TEST(ShownIsUsed, ShotSaysHowFarPastTheTravelAndWhatToHold) {
  State s = travelState(30, 0);
  s.Tab = Screen::shot;
  // The first 100 m past 30 MIL.
  double range = 100;
  while (elevAt(s, range) <= 30) range += 100;
  s.Range = range;
  AppFixture f(s);
  const double over = elevAt(s, range) - 30;
  EXPECT_TRUE(f.drew(base::strf(
      "%.1f MIL past the turret's travel: dial 30.0 MIL and hold %.1f MIL over", over, over)));
  f.tap("SHOT:RANGE:-100");
  for (const TextInk& t : f.texts) EXPECT_EQ(t.text.find("turret's travel"), std::string::npos);
}

// The travel is set on RIFLE's second page in the turret's unit, off by
// default and off again below its bottom.
TEST(ShownIsUsed, TheTravelIsSteppedInTheTurretsUnit) {
  State s = defaultState();
  s.Tab = Screen::rifle;
  s.RiflePage = 1;
  AppFixture f(s);
  f.tap("RIFLE:TURRET-TRAVEL:+0.5");
  EXPECT_EQ(f.state().prof().TurretTravel, 30);
  EXPECT_TRUE(f.drew("30.0 MIL"));
  f.tap("RIFLE:TURRET-TRAVEL:-5");
  EXPECT_EQ(f.state().prof().TurretTravel, 25);
  f.edit([](State& st) { st.prof().Turret = 2; });
  EXPECT_TRUE(f.drew("25.0 MOA"));
  for (int i = 0; i < 5; ++i) f.tap("RIFLE:TURRET-TRAVEL:-5");
  EXPECT_EQ(f.state().prof().TurretTravel, 1) << "stops at the bottom";
  f.tap("RIFLE:TURRET-TRAVEL:-0.5");
  EXPECT_EQ(f.state().prof().TurretTravel, 0) << "then off";
}

// A travel set in MIL is the same angle after a switch to a MOA turret, and
// back: 30 MIL is 103.1 MOA, dialled to the half MOA.
TEST(ShownIsUsed, AnotherTurretUnitKeepsTheTravelsAngle) {
  State s = defaultState();
  s.prof().TurretTravel = 30;
  s.Tab = Screen::rifle;
  AppFixture f(s);
  f.tap("RIFLE:TURRET-CLICK:1/4-MOA");
  EXPECT_EQ(f.state().prof().TurretTravel, 103);
  f.tap("RIFLE:TURRET-CLICK:1/8-MOA");
  EXPECT_EQ(f.state().prof().TurretTravel, 103) << "MOA to MOA keeps the number";
  f.tap("RIFLE:TURRET-CLICK:0.1-MIL");
  EXPECT_EQ(f.state().prof().TurretTravel, 30);
  f.edit([](State& st) { st.prof().TurretTravel = 0; });
  f.tap("RIFLE:TURRET-CLICK:1-MOA");
  EXPECT_EQ(f.state().prof().TurretTravel, 0) << "off stays off";
}

}  // namespace
}  // namespace vantrel::ui
