/*
 * These tests pin down the JSON state file from its text up to its life on disk. The in-memory
 * part runs encodeState and decodeState on strings, with smallState() and smallStateText as a
 * matching pair. parseState and readState add the repair of odd values, openState and loadState
 * add moving a bad file aside, and save, SaveGuard and lockState cover writing, logging and the
 * single writer. Disk tests work in a scratch directory of their own. Several change process-wide
 * settings (umask, working directory, environment, file size limit, a signal handler, stderr) and
 * put them back, so they cannot share a process with tests running at the same time.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <expected>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

#include "base/replace.h"
#include "model/state.h"
#include "testkit/scratch.h"

namespace vantrel::model {
namespace {

namespace fs = std::filesystem;

// ---- Helpers -------------------------------------------------------------

using testkit::envVar;
using testkit::tempDir;

// Binary mode keeps the bytes as they are, which the exact layout comparisons need. A file that
// cannot be opened gives an empty string, so a test that cares whether the file exists has to
// check that separately.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// An existing file is cut to nothing first, and the stream's destructor closes the file, so the
// text is there when the call returns. Missing folders are not created and a failed write is not
// reported.
void spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// The iterator's order is unspecified, so the names are sorted to make them comparable with a
// fixed list. Links are listed under their own names and not followed, and a missing directory
// throws.
std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One custom profile with a two-point table and one preset that never had a
// table (written as null).
State smallState() {
  // The second argument of fresh picks the unit system: with true a preset starts with a sight
  // height of 2, with false 5.
  Profile a = fresh(presets[14], true);
  a.ID = "custom-1";
  a.Name = "Custom 1: .308 \"Win\"";
  a.Custom = true;
  a.Barrel = 20;
  a.VelSrc = VelSource::loadTable;
  a.Points = {{40, 2500}, {42.5, 2610.5}};
  // With an empty list this flag decides between [] and null in the file. Here the list has
  // points, so it is written out either way.
  a.PointsSet = true;
  a.Charge = 41;
  // In binary floating point 51 * 0.1 is the double just above the one nearest to 5.1. It needs
  // all 17 digits, 5.1000000000000005, and so shows whether the writer rounds.
  a.SightH = 51 * 0.1;
  a.Turret = 2;
  State s{};
  s.Profiles = {a, fresh(presets[0], true)};
  s.Sel = 1;
  s.Imperial = true;
  s.Tab = Screen::rifle;
  s.Range = 328;
  s.WindSpeed = 6.5;
  s.WindClock = 9;
  s.Angle = -10;
  s.Temp = 59;
  s.Alt = 350;
  s.CardStep = 25;
  s.CardPage = 1;
  s.NextID = 2;
  return s;
}

// The expected bytes for smallState(): one space of indent per level, a fixed member order and no
// newline at the end. Change the two together. Later tests splice lines in by searching for
// "Turret": 2, "Alt": 350 and "NextID": 2 with their exact indent and line ending, so those lines
// must stay present and unique.
const char* smallStateText = R"({
 "Profiles": [
  {
   "ID": "custom-1",
   "Name": "Custom 1: .308 \"Win\"",
   "Custom": true,
   "WeightGr": 175,
   "BC": 0.243,
   "G7": true,
   "RefMV": 2600,
   "RefBarrel": 24,
   "FpsPerIn": 20,
   "Barrel": 20,
   "ChronoMV": 2600,
   "VelSrc": 2,
   "Points": [
    {
     "Charge": 40,
     "FPS": 2500
    },
    {
     "Charge": 42.5,
     "FPS": 2610.5
    }
   ],
   "Charge": 41,
   "NewCharge": 40,
   "NewFPS": 2600,
   "Zero": 100,
   "SightH": 5.1000000000000005,
   "Turret": 2
  },
  {
   "ID": "22lr-40",
   "Name": ".22 LR 40 gr standard velocity",
   "Custom": false,
   "WeightGr": 40,
   "BC": 0.12,
   "G7": false,
   "RefMV": 1070,
   "RefBarrel": 20,
   "FpsPerIn": 0,
   "Barrel": 20,
   "ChronoMV": 1070,
   "VelSrc": 0,
   "Points": null,
   "Charge": 0,
   "NewCharge": 40,
   "NewFPS": 1070,
   "Zero": 100,
   "SightH": 2,
   "Turret": 0
  }
 ],
 "Sel": 1,
 "Imperial": true,
 "Tab": 2,
 "Range": 328,
 "WindSpeed": 6.5,
 "WindClock": 9,
 "Angle": -10,
 "Temp": 59,
 "Alt": 350,
 "CardStep": 25,
 "CardPage": 1,
 "NextID": 2
})";

// ---- Writer --------------------------------------------------------------

TEST(JsonNumber, ShortestRoundTripText) {
  struct Case {
    double v;
    const char* want;
  };
  // Plain decimals are used from 1e-6 up to just below 1e21, exponents outside that: 1e-6 gives
  // 0.000001 but 1e-7 stays 1e-7, and 1e20 is spelled out while 1e21 becomes 1e+21. Digits beyond
  // the shortest text that reads back are filled with zeros, as in 123456789012345680000. The sign
  // of -0.0 is kept at this level; encodeState is what drops it.
  const Case cases[] = {
      {300, "300"},
      {0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {5.1000000000000005, "5.1000000000000005"},
      {51 * 0.1, "5.1000000000000005"},
      {0.243, "0.243"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {1e-7, "1e-7"},
      {-1.25e-7, "-1.25e-7"},
      {1e20, "100000000000000000000"},
      {123456789012345678901.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {12345.678, "12345.678"},
      {100 / 0.3048, "328.0839895013123"},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonNumber(c.v), c.want) << c.want;
}

TEST(JsonNumber, ReadsBackExactly) {
  // The fixed seed gives the same bit patterns in each run, so a failure can be repeated.
  std::mt19937_64 rng(42);
  for (int i = 0; i < 20000; i++) {
    std::uint64_t bits = rng();
    double v;
    // Random bits, rather than random values, spread the samples over the whole exponent range,
    // down to subnormals. memcpy is the defined way to view an integer's bits as a double.
    std::memcpy(&v, &bits, sizeof v);
    // An exponent field of all ones means infinity or NaN, about one pattern in 2048, and those
    // have no number text.
    if (!std::isfinite(v)) continue;
    std::string t = jsonNumber(v);
    // The comparison is exact on purpose: a text that reads back one step away from the value
    // would make the file drift with repeated saves.
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
  }
  // The second round stays with everyday magnitudes, where the text must also be free of
  // exponents.
  std::uniform_real_distribution<double> d(-5000, 5000);
  for (int i = 0; i < 20000; i++) {
    double v = d(rng);
    std::string t = jsonNumber(v);
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    // A draw closer to zero than 1e-6 would rightly get an exponent, but that is 2e-6 out of a
    // span of 10000, or two chances in ten billion per draw.
    EXPECT_EQ(t.find('e'), std::string::npos) << t;
  }
}

TEST(JsonString, StandardEscapes) {
  EXPECT_EQ(jsonString("plain"), "\"plain\"");
  EXPECT_EQ(jsonString("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(jsonString("\n\r\t\b\f"), R"("\n\r\t\b\f")");
  EXPECT_EQ(jsonString(std::string("\x01\x1f", 2)), R"("\u0001\u001f")");
  // Bytes of a UTF-8 character pass through unescaped, and so does the slash, which JSON allows
  // but does not require to be escaped.
  EXPECT_EQ(jsonString("6.5\xc2\xb0 / 7"), "\"6.5\xc2\xb0 / 7\"");
}

TEST(EncodeState, ExactLayout) {
  // Comparing with a fixed text, and not just reading the result back, catches a change that the
  // writer and the reader make in step and that would break files already saved.
  std::optional<std::string> text = encodeState(smallState());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, smallStateText);
}

TEST(EncodeState, EmptyListsAreBrackets) {
  State s = smallState();
  s.Profiles[0].Points.clear();  // emptied by the user: [] rather than null
  std::string text = *encodeState(s);
  // The leading spaces and the ending comma and newline tie the match to a whole member line of a
  // profile. The first profile keeps its flag and gives [], the second never had it and gives
  // null.
  EXPECT_NE(text.find("   \"Points\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("   \"Points\": null,\n"), std::string::npos);

  // A table holding points is never written as null, even if the flag lags.
  s.Profiles[1].Points = {{30, 1000}};
  // The second profile's flag is still false here, so the point list itself must win. Otherwise
  // the user's points would vanish on the next save.
  text = *encodeState(s);
  EXPECT_EQ(text.find("null"), std::string::npos);

  State none{};
  // Eighteen characters is the length of the expected opening. An empty profile list has no null
  // form, unlike an empty load table.
  EXPECT_EQ(encodeState(none)->substr(0, 18), "{\n \"Profiles\": [],");
}

TEST(EncodeState, NonFiniteFloatsFail) {
  // JSON has no text for infinities or NaN, so encoding yields no document at all rather than a
  // partial one.
  for (double bad : {std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::nan("")}) {
    State s = smallState();
    s.Range = bad;
    EXPECT_FALSE(encodeState(s).has_value());
    State t = smallState();
    // The same value buried in a load table must fail the whole document too, not just one at the
    // top level.
    t.Profiles[0].Points[1].FPS = bad;
    EXPECT_FALSE(encodeState(t).has_value());
  }
}

// ---- Reader --------------------------------------------------------------

TEST(DecodeState, ReadsTheWritersDocument) {
  auto s = decodeState(smallStateText);
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(*s, smallState());
  // null leaves the flag off and a list turns it on, which lets the next save write the same form
  // again.
  EXPECT_TRUE(s->Profiles[0].PointsSet);
  EXPECT_FALSE(s->Profiles[1].PointsSet);
}

TEST(DecodeState, Rejections) {
  // The cases run from broken or trailing text, through a top level that is not an object, to
  // members of the wrong type. Whole-number members go by spelling: 1.0 and 1e2 are refused
  // although their values are whole, and 9223372036854775808 is one past the largest 64-bit signed
  // integer. 1e400 overflows a double, NaN and Infinity are not JSON, a comma before the closing
  // brace is refused, and the last case holds a byte that is not valid UTF-8.
  const char* docs[] = {
      "",
      "{",
      R"({"Sel": 1, "Range": 30)",
      "{} x",
      "{}{}",
      "[]",
      "null",
      "5",
      R"("text")",
      R"({"Sel": 1.5})",
      R"({"Sel": 1.0})",
      R"({"Sel": 1e2})",
      R"({"Sel": 9223372036854775808})",
      R"({"Sel": -9223372036854775809})",
      R"({"Sel": 99999999999999999999})",
      R"({"Sel": "1"})",
      R"({"Sel": true})",
      R"({"Imperial": "true"})",
      R"({"Imperial": 1})",
      R"({"Imperial": "yes"})",
      R"({"Range": "300"})",
      R"({"Range": {}})",
      R"({"Range": [300]})",
      R"({"Range": true})",
      R"({"Range": 1e400})",
      R"({"Range": NaN})",
      R"({"Range": Infinity})",
      R"({"Profiles": {}})",
      R"({"Profiles": 5})",
      R"({"Profiles": "[]"})",
      R"({"Profiles": [5]})",
      R"({"Profiles": [[]]})",
      R"({"Profiles": [{"Points": {}}]})",
      R"({"Profiles": [{"Points": 0}]})",
      R"({"Profiles": [{"Points": [7]}]})",
      R"({"Profiles": [{"Points": [{"FPS": "2500"}]}]})",
      R"({"Profiles": [{"ID": 5}]})",
      R"({"Profiles": [{"Name": false}]})",
      R"({"Profiles": [{"Turret": 0.5}]})",
      R"({"Profiles": [{"VelSrc": 2e0}]})",
      R"({"profiles": [{"g7": "yes"}]})",
      R"({"Sel": 0,})",
      "{\"Profiles\": [{\"ID\": \"\xff\"}]}",
  };
  for (const char* d : docs) {
    auto s = decodeState(d);
    EXPECT_FALSE(s.has_value()) << d;
    // EXPECT lets the loop go on after a failure, so the error may be asked for only when there is
    // one: reading it from a result that holds a value is undefined.
    if (!s) {
      EXPECT_FALSE(s.error().empty()) << d;
    }
  }
}

TEST(DecodeState, ErrorsSayWhere) {
  // The first profile is an empty object and is accepted, so the path in the message shows that
  // list positions count from zero and name the element that failed.
  auto s = decodeState(R"({"Profiles": [{}, {"Points": [{"Charge": 40, "FPS": "x"}]}]})");
  ASSERT_FALSE(s.has_value());
  EXPECT_NE(s.error().find("Profiles[1].Points[0].FPS"), std::string::npos) << s.error();
  auto t = decodeState(R"({"Sel": 1.5})");
  ASSERT_FALSE(t.has_value());
  EXPECT_NE(t.error().find("Sel"), std::string::npos) << t.error();
}

TEST(DecodeState, AcceptedEdges) {
  // Edges that must pass: white space around the document, both ends of the 64-bit range, unknown
  // members skipped with their contents, and null, which leaves a member at zero and makes a
  // zeroed list element. Alt takes 18446744073709551616 because it is a floating-point member; Sel
  // would refuse it.
  auto s = decodeState(R"( {"Sel": 9223372036854775807, "Tab": -9223372036854775808,
      "CardPage": -0, "Range": 1e2, "Alt": 18446744073709551616, "Temp": -7,
      "WindSpeed": 2.5E-1, "Other": {"anything": [1, "x"]}, "Angle": null,
      "Profiles": [null, {"Points": [null, {"Charge": 40}]}]}
  )");
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->Sel, std::numeric_limits<std::int64_t>::max());
  // Decoding keeps a number that matches no screen as it is. Bringing values into range is a later
  // step, which decodeState does not do.
  EXPECT_EQ(s->Tab, static_cast<Screen>(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(s->CardPage, 0);
  EXPECT_EQ(s->Range, 100);
  EXPECT_EQ(s->Alt, 18446744073709551616.0);
  EXPECT_EQ(s->Temp, -7);
  EXPECT_EQ(s->WindSpeed, 0.25);
  EXPECT_EQ(s->Angle, 0);
  ASSERT_EQ(s->Profiles.size(), 2u);
  EXPECT_EQ(s->Profiles[0], Profile{});
  ASSERT_EQ(s->Profiles[1].Points.size(), 2u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(s->Profiles[1].Points[0], (LoadPoint{0, 0}));
  EXPECT_EQ(s->Profiles[1].Points[1], (LoadPoint{40, 0}));
}

TEST(DecodeState, StartsFromZeroNotTheDefaults) {
  // Members that are absent are zero, not the first-run values. readState relies on this and fills
  // in usable values afterwards.
  auto s = decodeState("{}");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, State{});
  // Three spellings are told apart for a load table: null leaves the flag off, [] turns it on, and
  // neither brings in a point.
  auto t = decodeState(R"({"Profiles": [{"ID": "x", "Points": null}]})");
  ASSERT_TRUE(t.has_value());
  EXPECT_FALSE(t->Profiles[0].PointsSet);
  EXPECT_EQ(t->Profiles[0].SightH, 0);
  auto u = decodeState(R"({"Profiles": [{"ID": "x", "Points": []}]})");
  ASSERT_TRUE(u.has_value());
  EXPECT_TRUE(u->Profiles[0].PointsSet);
}

TEST(DecodeState, MemberNamesIgnoreLetterCase) {
  // The names are given in lower, upper and mixed case. Values are not affected by this: "Mine"
  // and "custom-3" come back letter for letter.
  auto s = decodeState(R"({"profiles": [{"id": "custom-3", "NAME": "Mine", "bc": 0.5, "g7": true,
      "points": [{"charge": 40, "fps": 2500}], "velsrc": 2, "TURRET": 4}],
      "IMPERIAL": true, "range": 500, "cardStep": 25, "nextid": 4, "windclock": 7})");
  ASSERT_TRUE(s.has_value()) << s.error();
  ASSERT_EQ(s->Profiles.size(), 1u);
  const Profile& p = s->Profiles[0];
  EXPECT_EQ(p.ID, "custom-3");
  EXPECT_EQ(p.Name, "Mine");
  EXPECT_EQ(p.BC, 0.5);
  EXPECT_TRUE(p.G7);
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40, 2500}}));
  EXPECT_EQ(p.VelSrc, VelSource::loadTable);
  EXPECT_EQ(p.Turret, 4);
  EXPECT_TRUE(s->Imperial);
  EXPECT_EQ(s->Range, 500);
  EXPECT_EQ(s->CardStep, 25);
  EXPECT_EQ(s->NextID, 4);
  EXPECT_EQ(s->WindClock, 7);
}

// ---- Field inputs ----------------------------------------------------------

TEST(FieldMembers, WrittenOnlyWhenSetAfterTheirNeighbours) {
  State s = smallState();
  // This reference points into the vector of s, so it must not be used once s is assigned a new
  // state further down.
  Profile& p = s.Profiles[0];
  p.TwistIn = -10;
  p.BulletLenIn = 1.24;
  p.BulletDiaIn = 0.308;
  p.PowderSens = 1.5;
  p.PowderRefF = 59;
  p.TruedMV = 2585;
  p.TruedAt = "800 m 2026-12-16";
  s.Pressure = 29.92;
  s.Humidity = 55;
  // The expected text is the base document with lines spliced in, which also shows that the other
  // bytes do not move. If a searched line were gone, find would return npos and replace would
  // throw.
  std::string want = smallStateText;
  // Only the first profile has Turret 2, so the match is unambiguous. Turret ends the object and
  // has no comma; the replacement gives it one because members now follow it.
  const std::string turret = "   \"Turret\": 2\n";
  want.replace(want.find(turret), turret.size(),
               "   \"Turret\": 2,\n"
               "   \"TwistIn\": -10,\n"
               "   \"BulletLenIn\": 1.24,\n"
               "   \"BulletDiaIn\": 0.308,\n"
               "   \"PowderSens\": 1.5,\n"
               "   \"PowderRefF\": 59,\n"
               "   \"TruedMV\": 2585,\n"
               "   \"TruedAt\": \"800 m 2026-12-16\"\n");
  // The two weather members belong between Alt and CardStep, so both new lines end with a comma.
  const std::string alt = " \"Alt\": 350,\n";
  want.replace(want.find(alt), alt.size(),
               " \"Alt\": 350,\n \"Pressure\": 29.92,\n \"Humidity\": 55,\n");
  EXPECT_EQ(*encodeState(s), want);
  auto back = decodeState(want);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);

  // Each alone: only its own line joins the file; 0 (or -0) is not written.
  s = smallState();
  // Negative zero compares equal to zero and must count as not set, or an untouched profile would
  // gain a line.
  s.Profiles[1].PowderRefF = -0.0;
  s.Humidity = -0.0;
  EXPECT_EQ(*encodeState(s), smallStateText);
  s.Profiles[1].PowderRefF = 0.5;
  const std::string one = *encodeState(s);
  // The growth must be exactly the comma, the newline and the one member, so a second member
  // slipping in would show even if the search below succeeds.
  EXPECT_EQ(one.size(),
            std::string(smallStateText).size() + std::string(",\n   \"PowderRefF\": 0.5").size());
  // The match runs from the second profile's Turret to its closing brace, which proves that the
  // new member is the last one there.
  EXPECT_NE(one.find("   \"Turret\": 0,\n   \"PowderRefF\": 0.5\n  }"), std::string::npos);
  // A set member that is not a number is refused like any other.
  s.Pressure = std::nan("");
  EXPECT_FALSE(encodeState(s).has_value());
}

// The open page of SHOT and RIFLE comes last, and only while a second page
// is open: a file that never opened one keeps its bytes.
TEST(PageMembers, WrittenOnlyWhenASecondPageIsOpen) {
  State s = smallState();
  EXPECT_EQ(*encodeState(s), smallStateText);
  s.ShotPage = 1;
  s.RiflePage = 1;
  std::string want = smallStateText;
  // NextID is the last member and has no comma while no second page is open. The replacement adds
  // one before the two page lines.
  const std::string last = " \"NextID\": 2\n";
  want.replace(want.find(last), last.size(),
               " \"NextID\": 2,\n \"ShotPage\": 1,\n \"RiflePage\": 1\n");
  EXPECT_EQ(*encodeState(s), want);
  auto back = decodeState(want);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);
  // A file without the page members reads as page 0, the value for which they are not written, so
  // older files and closed pages mean the same.
  auto old = decodeState(smallStateText);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->ShotPage, 0);
  EXPECT_EQ(old->RiflePage, 0);
}

TEST(FieldMembers, AbsentIsOffAndTheyAreReadLikeTheOthers) {
  auto old = decodeState(smallStateText);
  ASSERT_TRUE(old.has_value());
  // Zero stands for "not given" in these members, so a file without them must leave spin and the
  // trued speed switched off.
  for (const Profile& p : old->Profiles) {
    EXPECT_EQ(p.TwistIn, 0);
    EXPECT_EQ(p.PowderSens, 0);
    EXPECT_FALSE(p.spinOn());
    EXPECT_FALSE(p.trued());
  }
  EXPECT_EQ(old->Pressure, 0);
  EXPECT_EQ(old->Humidity, 0);

  // Odd letter case and null are handled as for the older members: twistin is found, and a null
  // PowderSens stays at zero.
  auto s = decodeState(R"({"Profiles": [{"ID": "x", "twistin": 8, "BULLETLENIN": 1.1,
      "BulletDiaIn": 0.264, "PowderSens": null, "TruedAt": "300 yd 2026-01-02"}],
      "pressure": 25.5, "Humidity": 40})");
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->Profiles[0].TwistIn, 8);
  EXPECT_EQ(s->Profiles[0].BulletLenIn, 1.1);
  EXPECT_EQ(s->Profiles[0].BulletDiaIn, 0.264);
  EXPECT_EQ(s->Profiles[0].PowderSens, 0);
  EXPECT_EQ(s->Profiles[0].TruedAt, "300 yd 2026-01-02");
  EXPECT_EQ(s->Pressure, 25.5);
  EXPECT_EQ(s->Humidity, 40);
  for (const char* bad : {R"({"Pressure": "29.92"})", R"({"Profiles": [{"TwistIn": true}]})",
                          R"({"Profiles": [{"TruedAt": 5}]})"})
    EXPECT_FALSE(decodeState(bad).has_value()) << bad;
}

TEST(FieldMembers, OutOfRangeInAFileIsClampedAndRoundTrips) {
  tempDir d;
  const std::string path = d / "state.json";
  // Each of these passes decodeState as a finite number. The limits are applied by readState, so
  // this test has to go through a file.
  spit(path, R"({"Profiles": [{"ID": "308-175", "BC": 0.243, "ChronoMV": 2600, "VelSrc": 1,
      "WeightGr": 175, "TwistIn": -1e300, "BulletLenIn": 40, "BulletDiaIn": 0.001,
      "PowderSens": -1e308, "PowderRefF": 1e9}], "Pressure": 1e-300, "Humidity": 1e300,
      "Temp": 15})");
  auto s = readState(path);
  ASSERT_TRUE(s.has_value()) << s.error().text();
  const Profile& p = s->Profiles[0];
  // The sign decides which end applies: -1e300 stops at -20 and does not jump to a positive twist.
  EXPECT_EQ(p.TwistIn, -20);
  EXPECT_EQ(p.BulletLenIn, 3.0);
  EXPECT_EQ(p.BulletDiaIn, 0.17);
  EXPECT_EQ(p.PowderSens, -5);
  EXPECT_EQ(p.PowderRefF, 120);
  // 1e-300 is tiny but not zero, so it counts as a given pressure and is raised to the lowest
  // allowed, 15, instead of being treated as absent.
  EXPECT_EQ(s->Pressure, 15);
  EXPECT_EQ(s->Humidity, 100);
  // The derived figures are checked as well, since inputs like -1e308 would overflow in the
  // arithmetic if they got through unclamped.
  EXPECT_TRUE(std::isfinite(s->sg()));
  EXPECT_TRUE(std::isfinite(s->air().DensityRatio));
  EXPECT_TRUE(std::isfinite(s->muzzle().FPS));
  // Clamped values must survive a second pass unchanged, otherwise the state would shift with each
  // start of the program.
  ASSERT_TRUE(s->save(path).has_value());
  auto again = readState(path);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *s);
}

// ---- Reading the file ----------------------------------------------------

TEST(ReadState, OneCustomProfileGetsThePresetsAfterIt) {
  tempDir d;
  std::string path = d / "state.json";
  spit(path, R"({"Profiles": [{"ID": "custom-1", "Name": "Custom 1: mine", "Custom": true,
      "BC": 0.3, "Zero": 200}]})");
  auto s = readState(path);
  ASSERT_TRUE(s.has_value()) << s.error().text();
  // One stored profile plus the 19 presets, none of which is in the file.
  ASSERT_EQ(s->Profiles.size(), 20u);
  EXPECT_EQ(s->Profiles[0].ID, "custom-1");
  EXPECT_EQ(s->Profiles[0].Zero, 200);
  for (size_t i = 0; i < presets.size(); i++) {
    // Imperial is absent and therefore false, so the added presets come in metric form, with a
    // sight height of 5.
    EXPECT_EQ(s->Profiles[i + 1], fresh(presets[i], false)) << i;
    EXPECT_EQ(s->Profiles[i + 1].SightH, 5.0);
  }
  EXPECT_EQ(s->Sel, 0);
  EXPECT_FALSE(s->Imperial);
  EXPECT_EQ(s->Range, 9) << "no range at all is brought to the shortest the screens make";
  EXPECT_EQ(s->WindSpeed, 0);
  EXPECT_EQ(s->Temp, 0);
  EXPECT_EQ(s->Alt, 0);
  EXPECT_EQ(s->Angle, 0);
  // Zero is not a usable value for the clock direction, card step or next number, so they get 3,
  // 50 and 1. For wind speed, temperature, altitude and angle zero is a real value and stays.
  EXPECT_EQ(s->WindClock, 3);
  EXPECT_EQ(s->CardStep, 50);
  EXPECT_EQ(s->NextID, 1);
}

TEST(ReadState, StoredPresetsStayAsStoredAndMissingOnesFollowInUnits) {
  tempDir d;
  std::string path = d / "state.json";
  State s = defaultState();
  s.setImperial(true);
  // A preset whose stored figures differ from the built-in ones. They must be kept, because
  // presets are matched by ID and not refreshed.
  s.Profiles[14].BC = 0.251;
  // Erasing position 2 moves the changed preset from 14 to 13. The 18 left plus the unknown one at
  // 18 plus the missing one added at 19 make the 20 profiles expected below.
  s.Profiles.erase(s.Profiles.begin() + 2);  // "223-77" is missing from the file
  s.Profiles.push_back(fresh(presets[3], true));
  s.Profiles.back().ID = "retired-preset";
  s.Sel = 40;
  spit(path, *encodeState(s));

  auto r = readState(path);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  ASSERT_EQ(r->Profiles.size(), 20u);
  EXPECT_EQ(r->Profiles[13].ID, "308-175");
  EXPECT_EQ(r->Profiles[13].BC, 0.251);
  EXPECT_EQ(r->Profiles[18].ID, "retired-preset");
  // The missing preset goes to the end, so stored positions do not shift, and it takes the stored
  // unit system, here imperial.
  EXPECT_EQ(r->Profiles[19], fresh(presets[2], true));
  EXPECT_EQ(r->Profiles[19].SightH, 2.0);
  EXPECT_EQ(r->Sel, 0);  // repaired
}

TEST(ReadState, ErrorsSayWhyAndWhetherTheContentWasRejected) {
  tempDir d;
  auto missing = readState(d / "none.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, StateError::Kind::absent);
  // rfind with position 0 tests for a prefix. The division binds tighter than the plus, so the
  // path is joined before the text around it is added. What follows the colon is the system's own
  // wording.
  EXPECT_EQ(missing.error().text().rfind("cannot read " + d / "none.json" + ": ", 0), 0u)
      << missing.error().text();

  auto dir = readState(d.path);
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().kind, StateError::Kind::unreadable);

  // A well-formed document without a single profile is rejected here although decodeState accepts
  // {}, since there would be nothing to select.
  for (const char* doc :
       {"{}", R"({"Profiles": null})", R"({"Profiles": []})", "{\"Sel\": 1.5}",
        R"({"Profiles": [{"ID": "x"}], "Imperial": "no"})", "{\"Profiles\": [{"}) {
    spit(d / "s.json", doc);
    auto r = readState(d / "s.json");
    ASSERT_FALSE(r.has_value()) << doc;
    EXPECT_EQ(r.error().kind, StateError::Kind::rejected) << doc;
    // For rejected content the message starts with the path itself, without the "cannot read" used
    // when the file could not be read.
    EXPECT_EQ(r.error().text().rfind(d / "s.json: ", 0), 0u) << r.error().text();
  }
}

// ---- Load and save ---------------------------------------------------------

TEST(LoadState, MissingFileIsTheFirstRunAndNothingIsTouched) {
  tempDir d;
  testing::internal::CaptureStderr();
  // Neither the file nor its folder exists. Loading must not create the folder, and a first run is
  // not worth a log line.
  State s = loadState(d / "vantrel/state.json");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s, defaultState());
  EXPECT_EQ(err, "");
  EXPECT_TRUE(listDir(d.path).empty());
  // The empty path is what statePath gives when there is no usable location, and it loads like a
  // first run.
  EXPECT_EQ(loadState(""), defaultState());
}

TEST(LoadState, WhateverCannotBeReadIsMovedAside) {
  for (const char* kind : {"directory", "fifo"}) {
    SCOPED_TRACE(kind);
    tempDir d;
    std::string path = d / "state.json";
    if (std::string(kind) == "directory") {
      fs::create_directory(path);
      // A file inside shows later that the folder was moved whole and not emptied.
      spit(path + "/inside", "kept");
    } else {
      // A FIFO with no writer neither hangs the start nor counts as a file.
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      auto r = readState(path);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().kind, StateError::Kind::unreadable);
      EXPECT_EQ(r.error().text(), "cannot read " + path + ": not a regular file");
    }
    testing::internal::CaptureStderr();
    Loaded l = openState(path);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.St, defaultState());
    // Keep is off because the move succeeded: the name is free again and saves may go ahead.
    EXPECT_FALSE(l.Keep);
    std::vector<std::string> names = listDir(d.path);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("state.json.bad-", 0), 0u) << names[0];
    // KeptAs holds the bare file name, not the full path, so it can be compared with the directory
    // listing.
    EXPECT_EQ(l.KeptAs, names[0]);
    EXPECT_NE(err.find("cannot read " + path), std::string::npos) << err;
    if (std::string(kind) == "directory") {
      EXPECT_EQ(slurp(d / names[0] + "/inside"), "kept");
    }
  }
}

TEST(LoadState, RejectedFileIsMovedAsideNotLost) {
  // Broken JSON, a wrong type, and two well-formed documents without profiles are all treated
  // alike.
  for (const char* doc : {"{\"Profiles\": [{\"ID\": \"x\"", "{\"Sel\": 1.5}", "{}",
                          R"({"Profiles": [], "Range": 500})"}) {
    tempDir d;
    std::string path = d / "state.json";
    spit(path, doc);
    testing::internal::CaptureStderr();
    State s = loadState(path);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s, defaultState()) << doc;

    std::vector<std::string> names = listDir(d.path);
    ASSERT_EQ(names.size(), 1u) << doc;
    EXPECT_EQ(names[0].rfind("state.json.bad-", 0), 0u) << names[0];
    // The example stamp is there only for its length. An equal length means that no numbered
    // suffix was added, as the name was free.
    EXPECT_EQ(names[0].size(), std::string("state.json.bad-20261215-143000").size()) << names[0];
    EXPECT_EQ(slurp(d / names[0]), doc);

    // One log line naming the file and where it went.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find(d / names[0]), std::string::npos) << err;

    // The first save writes a new file beside the kept one.
    s.save(path);
    EXPECT_EQ(listDir(d.path).size(), 2u);
    EXPECT_EQ(slurp(d / names[0]), doc);
  }
}

TEST(LoadState, MoveAsideNeverOverwritesAnEarlierCopy) {
  tempDir d;
  std::string path = d / "state.json";
  // Occupy the names of this second and the next, in case the clock ticks.
  std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  for (std::time_t t : {now, now + 1}) {
    std::tm tm{};
    // The stamp is in local time, so the test has to build it the same way or it would occupy
    // names that the move never tries.
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    taken.push_back(path + ".bad-" + stamp);
    spit(taken.back(), "earlier");
  }
  spit(path, "not json");
  testing::internal::CaptureStderr();
  loadState(path);
  testing::internal::GetCapturedStderr();
  for (const std::string& t : taken) EXPECT_EQ(slurp(t), "earlier");
  EXPECT_FALSE(fs::exists(path));
  bool found = false;
  // The move may fall in either second, so the suffixed copy is looked for beside both names.
  for (const std::string& t : taken)
    if (fs::exists(t + "-1")) found = slurp(t + "-1") == "not json";
  EXPECT_TRUE(found);
}

TEST(Save, RoundTrip) {
  tempDir d;
  // None of the folders exist yet; the save has to make all of them.
  std::string path = d / "deep/er/vantrel/state.json";
  State s = defaultState();
  s.setImperial(true);
  // A copy, so the edits that follow leave the selected preset alone.
  Profile c = s.prof();
  c.ID = "custom-1";
  c.Name = "Custom 1: .308 Win 175 gr SMK";
  c.Custom = true;
  c.NewCharge = 41.3;
  c.NewFPS = 2633.7;
  c.addPoint();
  c.NewCharge = 43;
  c.addPoint();
  c.VelSrc = VelSource::loadTable;
  s.Profiles.push_back(c);
  s.Profiles[3].NewCharge = 40;
  s.Profiles[3].addPoint();
  s.Profiles[3].Points.clear();  // emptied: comes back as [] with the flag set
  // The custom profile was appended after the 19 presets, so 19 is the last valid index. One
  // higher would be reset to 0 on reading, and the comparison would fail.
  s.Sel = 19;
  s.NextID = 2;
  s.Range = 512.25;
  s.Angle = -0.1;
  s.Tab = Screen::load;
  s.save(path);

  State back = loadState(path);
  EXPECT_EQ(back, s);
  EXPECT_TRUE(back.Profiles[3].PointsSet);
  EXPECT_FALSE(back.Profiles[4].PointsSet);
  // Equal text after equal state shows that loading and saving again does not change the file,
  // including the choice between [] and null.
  EXPECT_EQ(encodeState(back), encodeState(s));
}

TEST(Save, FirstRunStateWritesTheDocument) {
  tempDir d;
  std::string path = d / "vantrel/state.json";
  State s = loadState(path);
  s.Range = 350;  // a touch
  s.save(path);
  EXPECT_EQ(slurp(path), *encodeState(s));
  EXPECT_EQ(listDir(d / "vantrel"), std::vector<std::string>{"state.json"});  // no .tmp left
}

TEST(Save, CreatesDirectoriesAndFileWithTheirModes) {
  tempDir d;
  // New files and folders depend on the umask the test was started with, so it is set to a known
  // value. 022 takes away write permission for group and others.
  mode_t old = umask(022);
  std::string path = d / "a/b/state.json";
  defaultState().save(path);
  // Put back before the first ASSERT, which would leave the function early and pass the changed
  // umask on to later tests.
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((d / "a").c_str(), &st), 0);
  // The mask drops the file type bits but keeps setuid, setgid and sticky, so an unexpected
  // special bit fails the test as well.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(stat((d / "a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(Save, NonFiniteStateLeavesTheOldFile) {
  tempDir d;
  std::string path = d / "state.json";
  State s = defaultState();
  ASSERT_TRUE(s.save(path));
  std::string before = slurp(path);
  // This error has an empty step because nothing on disk was attempted, and its text is then the
  // bare reason.
  const StateError notFinite{StateError::Kind::notSaved, "", make_error_code(StateCause::notFinite),
                             ""};
  EXPECT_EQ(notFinite.text(), "a value is not a finite number");
  s.Range = std::numeric_limits<double>::infinity();
  EXPECT_EQ(s.save(path), std::unexpected(notFinite));
  EXPECT_EQ(slurp(path), before);
  // Range is made valid again first, so the next refusal can come only from the NaN inside the
  // profile.
  s.Range = 300;
  s.prof().BC = std::nan("");
  EXPECT_EQ(s.save(path), std::unexpected(notFinite));
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(listDir(d.path), std::vector<std::string>{"state.json"});
}

// Every save writes a temporary file of its own, so a file at the old
// temporary name (a crash's leftover, another writer's) is not touched.
TEST(Save, LeavesAFileAtAnotherWritersTemporaryName) {
  tempDir d;
  std::string path = d / "state.json";
  spit(path + ".tmp", std::string(100000, 'x'));
  defaultState().save(path);
  EXPECT_EQ(slurp(path), *encodeState(defaultState()));
  EXPECT_EQ(slurp(path + ".tmp"), std::string(100000, 'x'));
  EXPECT_EQ(listDir(d.path), (std::vector<std::string>{"state.json", "state.json.tmp"}));
}

// The step names a temporary of this process's own beside the file.
bool ownTemporary(const std::string& step, const std::string& verb, const std::string& path) {
  // For process 4242 and the verb "cannot write" the step must start with "cannot write", the path
  // and ".tmp-4242-". The part after the last dash differs between saves and is not checked.
  const std::string start = verb + " " + path + ".tmp-" + std::to_string(getpid()) + "-";
  return step.rfind(start, 0) == 0;
}

TEST(Save, FailedWriteLeavesTheOldFileAndNoPartialTmp) {
  tempDir d;
  std::string path = d / "state.json";
  State s = defaultState();
  s.save(path);
  std::string before = slurp(path);

  s.Range = 400;
  // The write stops part way (the file size limit stands in for a full disk).
  struct rlimit lim;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &lim), 0);
  struct rlimit small = lim;
  // Only the soft limit is lowered, so the old value can be set again without privileges. The
  // first-run document is longer than 512 bytes, so the write is cut part way.
  small.rlim_cur = 512;
  // By default this signal ends the process when the limit is crossed. Ignored, the write fails
  // with "File too large" and the save can report it.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto cut = s.save(path);
  // Lifted before anything is checked, because the limit applies to the whole process and would
  // also hit test output sent to a file.
  setrlimit(RLIMIT_FSIZE, &lim);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, StateError::Kind::notSaved);
  EXPECT_TRUE(ownTemporary(cut.error().step, "cannot write", path)) << cut.error().step;
  EXPECT_EQ(cut.error().reason(), "File too large");
  signal(SIGXFSZ, oldHandler);
  // The old content survives because the new text goes to a temporary first and takes the real
  // name by a rename, which is never reached here.
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(listDir(d.path), std::vector<std::string>{"state.json"});

  // A directory that cannot be made.
  spit(d / "file", "x");
  // The parent of the wanted path is an ordinary file, so the error comes from making the folder,
  // before any temporary is created.
  const auto noFolder = s.save(d / "file/state.json");
  ASSERT_FALSE(noFolder);
  EXPECT_EQ(noFolder.error().kind, StateError::Kind::notSaved);
  EXPECT_EQ(noFolder.error().text(), "cannot make the folder " + d / "file" + ": Not a directory");
  EXPECT_EQ(slurp(d / "file"), "x");
}

TEST(Save, EmptyPathWritesNothing) {
  tempDir d;
  fs::path old = fs::current_path();
  // The working directory is moved into the scratch directory, so a file created through a
  // relative or empty path would show up in the listing.
  fs::current_path(d.path);
  defaultState().save("");
  fs::current_path(old);
  EXPECT_TRUE(listDir(d.path).empty());
}

// ---- Location --------------------------------------------------------------

TEST(StatePath, FromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* want;
  };
  // XDG_CONFIG_HOME comes first, and .config under HOME follows if it is unset or empty. The
  // result is tidied as text: /a//b/./c/../ becomes /a/b, and .. at the root stays at the root. A
  // relative XDG_CONFIG_HOME gives an empty path and does not fall back to HOME.
  const Case cases[] = {
      {nullptr, "/home/user", "/home/user/.config/vantrel/state.json"},
      {"", "/home/user", "/home/user/.config/vantrel/state.json"},
      {"/tmp/cfg", "/home/user", "/tmp/cfg/vantrel/state.json"},
      {"/tmp/cfg/", nullptr, "/tmp/cfg/vantrel/state.json"},
      {"/a//b/./c/../", "/home/user", "/a/b/vantrel/state.json"},
      {"/../x", nullptr, "/x/vantrel/state.json"},
      {"/", nullptr, "/vantrel/state.json"},
      {nullptr, "/", "/.config/vantrel/state.json"},
      {nullptr, "/home//user/", "/home/user/.config/vantrel/state.json"},
      {"cfg", "/home/user", ""},
      {"./cfg", nullptr, ""},
      {nullptr, nullptr, ""},
      {"", "", ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    envVar x("XDG_CONFIG_HOME", c.xdg);
    envVar h("HOME", c.home);
    EXPECT_EQ(statePath(), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(StatePath, RelativeConfigDirectoryMeansNoFile) {
  tempDir d;
  fs::path old = fs::current_path();
  fs::current_path(d.path);
  {
    envVar x("XDG_CONFIG_HOME", "cfg");
    // HOME is valid on purpose: falling back to it would create .config in the scratch directory
    // and using the relative path would create cfg there, so the final listing catches both.
    envVar h("HOME", d.path.c_str());
    std::string path = statePath();
    State s = loadState(path);
    EXPECT_EQ(s, defaultState());
    s.save(path);
  }
  fs::current_path(old);
  EXPECT_TRUE(listDir(d.path).empty());
}

// ---- Damaged and hand-edited files -------------------------------------------

TEST(ReadState, LoadTablesAreRepairedBeforeUse) {
  tempDir d;
  std::string path = d / "state.json";
  spit(path, R"({"Profiles": [{"ID": "custom-1", "VelSrc": 2, "Charge": 40,
      "Points": [{"Charge": 42, "FPS": 2600}, {"Charge": 40, "FPS": 2500},
                 {"Charge": 40, "FPS": 2550}, {"Charge": -1, "FPS": 2000}]}]})");
  auto s = readState(path);
  ASSERT_TRUE(s.has_value()) << s.error().text();
  // The points come back sorted by charge. Of the two at 40 the later one, 2550, replaces the
  // earlier 2500, and the one with a negative charge is dropped.
  EXPECT_EQ(s->Profiles[0].Points, (std::vector<LoadPoint>{{40, 2550}, {42, 2600}}));
  Muzzle m = s->Profiles[0].muzzle();
  // The selected charge, 40, falls exactly on a stored point, so the speed is that point's own.
  EXPECT_EQ(m.FPS, 2550);
  EXPECT_EQ(m.Source, "load 40.0 gr");
}

TEST(ReadState, OnlyWhiteSpaceMayFollowTheDocument) {
  const std::string doc = *encodeState(defaultState());
  for (const std::string& after : {std::string(" \n\t\r "), std::string()})
    EXPECT_TRUE(parseState(doc + after).has_value());
  // The lengths are given because a literal used without one would end at its first zero byte:
  // "\0garbage" counts 8, the zero and seven letters. A reader that treats the text as a C string
  // would stop there and accept the rest unseen.
  const std::string bad[] = {
      doc + std::string("\0", 1),
      doc + std::string("\0garbage", 8),
      doc + std::string(" \0{}", 4),
      doc + "x",
      doc.substr(0, 10) + std::string("\0", 1) + doc.substr(10),
  };
  tempDir d;
  for (const std::string& text : bad) {
    EXPECT_FALSE(decodeState(text).has_value());
    spit(d / "state.json", text);
    auto r = readState(d / "state.json");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, StateError::Kind::rejected) << r.error().text();
  }
}

TEST(ReadState, OversizedFileIsRejectedUnread) {
  tempDir d;
  std::string path = d / "state.json";
  // A valid document padded past the limit with white space is still too big.
  const std::string doc = *encodeState(defaultState());
  // 4 << 20 is 4194304. The padding brings the file to exactly that size, and the second file is
  // one byte longer, so both sides of the limit are tested.
  spit(path, doc + std::string((4 << 20) - doc.size(), ' '));
  EXPECT_TRUE(readState(path).has_value()) << "exactly 4 MiB is read";
  spit(path, doc + std::string((4 << 20) - doc.size() + 1, ' '));
  auto r = readState(path);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, StateError::Kind::rejected);
  EXPECT_EQ(r.error().text(), path + ": larger than 4194304 bytes");

  // A sparse file far larger than memory: rejected from its size alone, and
  // moved aside like any rejected file.
  {
    std::ofstream(path).close();
    // off_t{1} makes the shift 64 bits wide; a plain int would overflow. The result is 16 GiB in
    // size, while the file system need not store the empty part.
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 34), 0);
  }
  testing::internal::CaptureStderr();
  Loaded l = openState(path);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(l.St, defaultState());
  EXPECT_EQ(l.KeptAs.rfind("state.json.bad-", 0), 0u);
  EXPECT_FALSE(fs::exists(path));
}

TEST(ReadState, CountersAtTheEndsOfTheirRangeAreClamped) {
  // Stepping and copying add and subtract one: the stored counters are held
  // far from the ends of their type, and the profiles are kept.
  struct Case {
    const char* doc;
    std::int64_t page, next;
  };
  // Values past the top stop at the maximum, values below the bottom at 0 for the page and 1 for
  // the next number, and the last case lies within the range and stays as it is.
  const Case cases[] = {
      {R"({"Profiles": [{"ID": "x"}], "CardPage": 9223372036854775807,
          "NextID": 9223372036854775807})",
       maxCardPage, maxNextID},
      {R"({"Profiles": [{"ID": "x"}], "CardPage": -9223372036854775808,
          "NextID": -9223372036854775808})",
       0, 1},
      {R"({"Profiles": [{"ID": "x"}], "CardPage": 1000000, "NextID": 1000000000000})", 1000000,
       1000000000000},
  };
  for (const Case& c : cases) {
    auto s = parseState(c.doc);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_EQ(s->Profiles[0].ID, "x");
    EXPECT_EQ(s->CardPage, c.page);
    EXPECT_EQ(s->NextID, c.next);
    // What FARTHER, CLOSER and COPY do, then the tidy step.
    State t = *s;
    // Without the clamp on reading, adding one to 9223372036854775807 would be signed overflow,
    // which is undefined.
    ++t.CardPage;
    ++t.NextID;
    t.sanitize();
    // From the lower case this gives page 1 and number 2. From the upper case one past the maximum
    // falls back to the maximum.
    EXPECT_EQ(t.CardPage, std::min(c.page + 1, maxCardPage));
    EXPECT_EQ(t.NextID, std::min(c.next + 1, maxNextID));
    --t.CardPage;
    t.sanitize();
    EXPECT_GE(t.CardPage, 0);
  }
}

TEST(Save, NegativeZeroWritesTheSameBytesEveryTime) {
  auto s = parseState(R"({"Profiles": [{"ID": "x", "BC": -0.0, "Zero": -0}],
      "WindSpeed": -0.0, "Angle": -0.0, "Alt": -0})");
  ASSERT_TRUE(s.has_value()) << s.error();
  // Negative zero equals zero in a comparison, so the sign bit has to be looked at directly.
  EXPECT_TRUE(std::signbit(s->WindSpeed)) << "read as given";
  const std::string first = *encodeState(*s);
  EXPECT_NE(first.find("\n \"WindSpeed\": 0,\n"), std::string::npos);
  // The search would also match a value such as -0.5, so the document used here must not contain
  // one.
  EXPECT_EQ(first.find(": -0"), std::string::npos);
  auto back = parseState(first);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, *s);
  EXPECT_EQ(*encodeState(*back), first);
}

TEST(Save, NeverFollowsALinkAtTheTemporaryName) {
  tempDir d;
  std::string path = d / "state.json";
  spit(d / "victim", "precious");
  // The target comes first and the link second: opening the old temporary name for writing would
  // go through to victim.
  fs::create_symlink(d / "victim", path + ".tmp");
  defaultState().save(path);
  EXPECT_EQ(slurp(d / "victim"), "precious");
  EXPECT_EQ(slurp(path), *encodeState(defaultState()));
  EXPECT_EQ(listDir(d.path), (std::vector<std::string>{"state.json", "state.json.tmp", "victim"}))
      << "the link is not the save's to remove";

  // A dangling link is not followed into a new file either.
  fs::remove(path + ".tmp");
  // Opening a dangling link with plain creation makes the file it points to, so the missing target
  // needs its own check.
  fs::create_symlink(d / "created", path + ".tmp");
  defaultState().save(path);
  EXPECT_FALSE(fs::exists(d / "created"));
  EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
}

TEST(Save, FailedRenameRemovesTheTemporaryFile) {
  tempDir d;
  std::string path = d / "state.json";
  fs::create_directory(path);  // a file cannot replace a directory
  spit(path + "/inside", "x");
  const auto saved = defaultState().save(path);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(ownTemporary(saved.error().step, "cannot rename", path)) << saved.error().step;
  // A failed rename has two names to report; the target is given as a bare file name, the
  // temporary with its full path.
  EXPECT_TRUE(saved.error().step.ends_with(" to state.json")) << saved.error().step;
  EXPECT_EQ(saved.error().reason(), "Is a directory");
  EXPECT_EQ(listDir(d.path), std::vector<std::string>{"state.json"});
  EXPECT_EQ(slurp(path + "/inside"), "x");
}

TEST(Save, DirectoriesDeeperThanAnyStackAreNotARecursion) {
  tempDir d;
  // Deep but within the system's path length: every level is made.
  std::string dir = d.path;
  // 400 levels add 800 characters, well inside the usual 4096-byte path limit on Linux.
  for (int i = 0; i < 400; i++) dir += "/a";
  defaultState().save(dir + "/state.json");
  EXPECT_EQ(slurp(dir + "/state.json"), *encodeState(defaultState()));

  // Tens of thousands of levels: no directory can hold the file, and the
  // save gives up quietly.
  std::string deep = d.path;
  // 100000 characters are far beyond that limit. Making folders with one call frame per level
  // could use up the stack here instead of returning an error.
  for (int i = 0; i < 50000; i++) deep += "/b";
  defaultState().save(deep + "/state.json");
  Loaded l = openState(deep + "/state.json");
  EXPECT_EQ(l.St, defaultState());
  EXPECT_TRUE(l.KeptAs.empty()) << "no file can be there: nothing to keep";
}

// The state file can be neither read nor moved aside by this user. Run as an
// unprivileged user in a child when this test runs as root, whose
// permissions would otherwise open everything.
TEST(LoadState, FileThatCanBeNeitherReadNorMovedIsNeverSavedOver) {
  tempDir d;
  std::string dir = d / "cfg";
  std::string path = dir + "/state.json";
  fs::create_directory(dir);
  spit(path, "{\"Profiles\": [{\"ID\": \"mine\"}]}");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // A folder without write permission blocks both ways out: the file cannot be renamed aside and
  // no temporary can be created beside it.
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  // The other user must be able to pass through the scratch directory, or the error would come
  // from the path and not from the file.
  ASSERT_EQ(chmod(d.path.c_str(), 0755), 0);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first, since after giving up root the process may no longer change it. Status
    // 10 cannot be confused with failed checks, of which there are five at most.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    int fails = 0;
    // A failed EXPECT in the child would not reach the parent's results, so failures are counted
    // and handed over as the exit status.
    auto check = [&](bool ok) { fails += ok ? 0 : 1; };
    auto r = readState(path);
    check(!r.has_value() && r.error().kind == StateError::Kind::unreadable &&
          r.error().text() == "cannot read " + path + ": Permission denied");
    testing::internal::CaptureStderr();
    Loaded l = openState(path);
    // The guard takes over Keep from loading; this is the link that turns an unmovable file into
    // refused saves.
    SaveGuard g{l.Keep, std::nullopt, {}};
    bool first = g.allows(path), second = g.allows(path);
    std::string err = testing::internal::GetCapturedStderr();
    check(l.St == defaultState() && l.Keep && l.KeptAs == "state.json");
    check(!first && !second);
    // One line at load, one for the skipped saves within the same minute.
    check(std::count(err.begin(), err.end(), '\n') == 2);
    check(err.find("not saving to " + path) != std::string::npos);
    // _exit skips the exit handlers and does not flush buffered output copied from the parent,
    // which would otherwise appear twice.
    _exit(fails);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 0) << "checks failed in the unprivileged child";
  // The permissions are opened again so that the file can be read below and the scratch directory
  // can be removed.
  chmod(dir.c_str(), 0755);
  chmod(path.c_str(), 0644);
  EXPECT_EQ(slurp(path), "{\"Profiles\": [{\"ID\": \"mine\"}]}");
  EXPECT_EQ(listDir(dir), std::vector<std::string>{"state.json"});
}

TEST(SaveGuard, AllowsEverySaveWhenNothingIsKept) {
  SaveGuard g;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(g.allows("/x/state.json"));
  EXPECT_TRUE(g.allows("/x/state.json"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- Size --------------------------------------------------------------------

// The state whose document is exactly `bytes` long: the first-run state with
// one custom profile whose name takes up the rest.
State stateOfSize(std::size_t bytes) {
  State s = defaultState();
  Profile c = s.prof();
  c.ID = "custom-1";
  c.Custom = true;
  c.Name = "";
  s.Profiles.push_back(c);
  // The length is measured with an empty name. The letter n needs no escape, so each one adds
  // exactly one byte. The requested size must not be below this length, or the unsigned
  // subtraction would wrap around.
  const std::size_t without = encodeState(s)->size();
  s.Profiles.back().Name.assign(bytes - without, 'n');
  return s;
}

// What the writer writes, the reader must take: a document the reader would
// refuse is never written, and the file already there stays.
TEST(Save, StateOverTheReadersLimitIsNeverWritten) {
  tempDir d;
  const std::string path = d / "state.json";
  State fits = stateOfSize(maxStateBytes);
  ASSERT_EQ(encodeState(fits)->size(), maxStateBytes);
  ASSERT_TRUE(fits.save(path));
  auto back = readState(path);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, fits) << "the largest document written is read back";

  const std::string before = slurp(path);
  State over = stateOfSize(maxStateBytes + 1);
  const auto refused = over.save(path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "over the state file's 4 MiB limit");
  // A copy of a profile holding half the limit's worth of text.
  State doubled = stateOfSize(maxStateBytes / 2 + 100000);
  // The vector appends a copy of its own last element, which push_back handles correctly even when
  // it has to reallocate. The long name is then in the document twice, which takes it over the
  // limit.
  doubled.Profiles.push_back(doubled.Profiles.back());
  EXPECT_FALSE(doubled.save(path));
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(listDir(d.path), std::vector<std::string>{"state.json"}) << "no .tmp left";
}

// ---- Save failures in the log ----------------------------------------------------

std::size_t lines(const std::string& text) {
  // Line ends are counted, so text after the last newline would not add to the number.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SaveGuard, LogsAFailedSaveOncePerReasonAndAgainAfterAMinute) {
  const std::string path = "/x/vantrel/state.json";
  const StateError readOnly{StateError::Kind::notSaved, "cannot create " + path + ".tmp-1-a",
                            std::make_error_code(std::errc::read_only_file_system), ""};
  const StateError full{StateError::Kind::notSaved, "cannot write " + path + ".tmp-1-a",
                        std::make_error_code(std::errc::no_space_on_device), ""};
  SaveGuard g;
  // Capturing around a single call ties each result to that call alone.
  auto logged = [&](const StateError& e) {
    testing::internal::CaptureStderr();
    g.failed(path, e);
    return testing::internal::GetCapturedStderr();
  };
  const std::string first = logged(readOnly);
  EXPECT_EQ(lines(first), 1u) << first;
  EXPECT_NE(first.find("settings not saved to " + path + ": cannot create " + path +
                       ".tmp-1-a: Read-only file system\n"),
            std::string::npos)
      << first;
  EXPECT_EQ(logged(readOnly), "") << "the same reason within a minute";
  StateError again = readOnly;
  again.step = "cannot create " + path + ".tmp-2-b";
  // Temporary names change from save to save. If they were part of the comparison, a full disk
  // would add a log line at each attempt.
  EXPECT_EQ(logged(again), "") << "the same reason through another temporary";
  EXPECT_EQ(lines(logged(full)), 1u) << "a new reason";
  EXPECT_EQ(logged(full), "");
  // Moving the stored time back replaces a minute's wait. The value is there to dereference
  // because the calls above have logged.
  g.lastLog = *g.lastLog - std::chrono::seconds(61);
  EXPECT_EQ(lines(logged(full)), 1u) << "a minute on";
  // A save that worked clears the remembered failure, so the same reason is news again even within
  // the minute.
  g.saved();
  EXPECT_EQ(lines(logged(full)), 1u) << "failing again after a save that worked";
}

// ---- One writer -------------------------------------------------------------------

// A child process that takes the lock and holds it until it is killed. The
// pid, or -1 when it could not take it.
pid_t holdLockInChild(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto lock = lockState(path);
    char ok = lock ? 'y' : 'n';
    // The pipe carries the result back, so the parent knows that the lock is taken when this
    // function returns and needs no sleep. The loop keeps the lock object alive until the process
    // is killed.
    if (write(fds[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // With the parent's own write end closed, the read below ends if the child dies without a word.
  // Left open, it would wait forever.
  close(fds[1]);
  char ok = 'n';
  const bool heard = read(fds[0], &ok, 1) == 1;
  close(fds[0]);
  // A child that did not get the lock is still waiting in its loop, so it is ended and reaped
  // here. If fork failed, pid is already -1 and is returned as it is.
  if (pid > 0 && !(heard && ok == 'y')) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST(StateLock, OneHolderAtATimeAndNoneAfterItsProcessEnds) {
  tempDir d;
  const std::string path = d / "cfg/vantrel/state.json";
  const pid_t holder = holdLockInChild(path);
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(fs::is_regular_file(path + ".lock")) << "made with its folder";
  EXPECT_FALSE(fs::exists(path)) << "the state file itself is not made";

  for (LockFile how : {LockFile::make, LockFile::useExisting}) {
    auto second = lockState(path, how);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, StateError::Kind::busy);
    EXPECT_EQ(second.error().text(), path + ".lock: held by another process");
  }

  // Killed, as a crash would end it: the file stays and blocks nobody.
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  // Waiting until the child is gone matters: the lock is released as its process ends, which may
  // be a moment after kill returns.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  ASSERT_TRUE(fs::exists(path + ".lock"));
  {
    auto again = lockState(path);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->Path, path + ".lock");
    // A lock that belongs to the process, like a classic fcntl lock, would be granted a second
    // time here.
    auto meanwhile = lockState(path, LockFile::useExisting);
    ASSERT_FALSE(meanwhile);
    EXPECT_EQ(meanwhile.error().kind, StateError::Kind::busy)
        << "another open of the same file is another holder";
  }
  // The inner block has ended and destroyed its lock, so the file can be locked again. This new
  // lock ends with the statement.
  EXPECT_TRUE(lockState(path)) << "released with its object";
}

TEST(StateLock, WhereNoLockCanBeHadNobodyIsBusy) {
  tempDir d;
  // Without a lock file there is no holder, and a look makes none.
  const std::string path = d / "vantrel/state.json";
  auto look = lockState(path, LockFile::useExisting);
  ASSERT_FALSE(look);
  EXPECT_EQ(look.error().kind, StateError::Kind::noLock);
  // An existing-only request creates neither the lock file nor the folder, so asking who holds the
  // lock leaves no trace.
  EXPECT_TRUE(listDir(d.path).empty());

  // A file where the folder should be.
  spit(d / "file", "x");
  auto none = lockState(d / "file/state.json");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, StateError::Kind::noLock);
  EXPECT_EQ(none.error().text(), "cannot make the folder " + d / "file" + ": Not a directory");

  // A link planted at the lock file's name is not followed.
  fs::create_directory(d / "v");
  fs::create_symlink(d / "elsewhere", d / "v/state.json.lock");
  auto planted = lockState(d / "v/state.json");
  ASSERT_FALSE(planted);
  EXPECT_EQ(planted.error().kind, StateError::Kind::noLock);
  EXPECT_FALSE(fs::exists(d / "elsewhere"));

  // Nothing at the lock file's name can make the program wait or lock
  // something else: a FIFO (no writer would ever come) and a folder are
  // refused at once.
  fs::create_directory(d / "w");
  ASSERT_EQ(mkfifo((d / "w/state.json.lock").c_str(), 0644), 0);
  fs::create_directory(d / "x");
  fs::create_directory(d / "x/state.json.lock");
  for (const std::string& dir : {d / "w", d / "x"}) {
    for (LockFile how : {LockFile::make, LockFile::useExisting}) {
      auto odd = lockState(dir + "/state.json", how);
      ASSERT_FALSE(odd) << dir;
      EXPECT_EQ(odd.error().kind, StateError::Kind::noLock);
      // A folder is refused by the open itself when the file would be made.
      if (dir == d / "w" || how == LockFile::useExisting) {
        EXPECT_EQ(odd.error().text(), "cannot use " + dir + "/state.json.lock: not a regular file");
      }
    }
  }
}

TEST(StateLock, TakingItRemovesTheTemporariesOfSavesThatDidNotFinish) {
  tempDir d;
  const std::string dir = d / "vantrel", path = dir + "/state.json";
  fs::create_directories(dir);
  spit(path, "{}");
  // While another process holds the lock, a writer may be saving: nothing goes.
  const pid_t holder = holdLockInChild(path);
  ASSERT_GT(holder, 0);
  // Two saves killed before their rename, one of them by this process's id.
  const std::string left[] = {base::temporaryName(path), path + ".tmp-999999-k3x9ab"};
  for (const std::string& t : left) spit(t, "{\"Range\": 1");
  // Names of another kind, or not of a file, stay.
  const char* const others[] = {"state.json.tmp",
                                "state.json.tmp-12-abc",
                                "state.json.tmp-12-ABCDEF",
                                "state.json.tmp--abcdef",
                                "state.json.tmp-12-abcdef.x",
                                "other.json.tmp-12-abcdef",
                                "state.json.bad-20270101-000000"};
  for (const char* o : others) spit(dir + "/" + o, "x");
  // These two names do fit the pattern, so here the kind of entry alone must protect them.
  fs::create_directory(dir + "/state.json.tmp-13-abcdef");
  fs::create_symlink(d / "elsewhere", dir + "/state.json.tmp-14-abcdef");

  // The refused attempt must not clean up: the holder could be between writing its temporary and
  // renaming it.
  ASSERT_FALSE(lockState(path));
  for (const std::string& t : left) EXPECT_TRUE(fs::exists(t)) << t;
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);

  for (LockFile how : {LockFile::useExisting, LockFile::make}) {
    // The first pass removes these files, so they are written again for the second. The lock is
    // released at the end of each pass, which lets the next one take it.
    for (const std::string& t : left) spit(t, "{\"Range\": 1");
    auto held = lockState(path, how);
    ASSERT_TRUE(held) << held.error().text();
    for (const std::string& t : left) EXPECT_FALSE(fs::exists(t)) << t;
    for (const char* o : others) EXPECT_TRUE(fs::exists(dir + "/" + o)) << o;
    EXPECT_TRUE(fs::is_directory(dir + "/state.json.tmp-13-abcdef"));
    EXPECT_TRUE(fs::is_symlink(dir + "/state.json.tmp-14-abcdef"));
    EXPECT_EQ(slurp(path), "{}");
  }
}

}  // namespace
}  // namespace vantrel::model
