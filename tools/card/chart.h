// The trajectory chart's content: drop and drift against range from the
// muzzle to past the card's span, in the state's units, with the zero range
// and the point where the bullet slows below Mach 1.2. Nothing here draws.
#pragma once

#include <string>
#include <vector>

#include "model/state.h"

namespace vantrel::tools {

struct ChartSample {
  double Range;  // yd or m
  double Drop;   // offset from the line of sight, in or cm, negative below
  double Drift;  // lateral offset, in or cm, negative to the left
  double Mach;
};

struct Chart {
  double End;        // farthest range shown, yd or m
  double Zero;       // the profile's zero range, yd or m
  double Transonic;  // first range below Mach 1.2, yd or m; negative when none up to End
  std::vector<ChartSample> Samples;  // reached ranges from 0 to End, ascending; may be empty
};

// Past the card's last reached range (cardEnd, yd or m) the chart goes on to
// where the bullet falls below Mach 1.0, but not past 2,500 units.
Chart chartFor(const model::State& s, double cardEnd);

struct Axis {
  double Lo, Hi;  // the axis' ends, whole multiples of Step
  double Step;    // 1, 2, 2.5 or 5 times a power of ten
};

// The axis over lo to hi with at most `most` steps between labelled ticks.
Axis niceAxis(double lo, double hi, int most);
// A tick's label, with the decimals the step needs: "-1750", "0.25".
std::string tickLabel(double v, double step);

}  // namespace vantrel::tools
