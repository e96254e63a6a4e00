// "vantrel-card true": the command line that trues the selected profile's
// muzzle velocity (or, with --bc, its ballistic coefficient) from an
// observed elevation, shows the card before and after, and with --write
// stores the result through the program's own writer.
#pragma once

#include <array>
#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::tools {

enum class ElevUnit { turret, mil, moa, clicks };

struct TrueOptions {
  std::string state;  // state file; empty: the program's own, or the first run
  double range = 0;   // yd or m
  double elev = 0;    // dialled up, in `unit`; negative for down
  ElevUnit unit = ElevUnit::turret;
  double step = 0;  // range step of the comparison; 0: the state's CardStep
  bool bc = false;  // true the ballistic coefficient instead of the velocity
  bool write = false;
  bool force = false;  // write even a value the guard rails doubt
  bool help = false;
};

extern const char* const trueUsage;

// The options of "true" that take a value, without their dashes.
inline constexpr std::array<std::string_view, 5> trueValueOptions = {"state", "range", "elev",
                                                                     "unit", "step"};

// The largest change of velocity --write stores without --force, as a
// fraction of the current velocity: more is most likely an elevation given in
// the wrong unit or for the wrong range.
inline constexpr double trustedChange = 0.10;

// The most one click of the turret may move the trued value, as a fraction
// of it: an observation coarser than that cannot tell the value.
inline constexpr double clickResolution = 0.02;

// How far 1% more BC must move the elevation, as a share of how far 1% more
// velocity does, for an observation to tell the BC from the velocity: out
// where the bullet nears the speed of sound.
inline constexpr double leastBCWeight = 0.25;

// The options after "true"; an error says what is wrong with them.
std::expected<TrueOptions, std::string> parseTrueArgs(std::span<const std::string> args);

// 0 when trued (and stored with --write) or for help; 1 when the state cannot
// be read, no value explains the elevation, the range is too short to tell a
// BC from the velocity, the answer is more than `trustedChange` from the
// current value or one click moves it by more than `clickResolution` and
// --force is not given, or the file cannot be written, and then nothing is
// written; 2 for a bad command line. Without --write the same doubts are
// warnings.
int trueMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vantrel::tools
