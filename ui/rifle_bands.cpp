// RIFLE's bands page: velocity bands of the BC, as bullet makers publish
// them. BC BY VELOCITY on the second page opens it; how many bands there
// are, then each band's velocity and BC, the fastest first.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

void App::velocityBands(canvas& c) {
  const RifleBandsLayout& L = lay.rifleBands;
  const Profile& p = st.prof();
  const std::vector<solver::BCBand>& b = p.BCBands;
  const std::size_t n = b.size();

  c.label(fontBold, 46, black, L.name, p.Name);
  if (notice.empty()) {
    c.label(fontRegular, 30, blue, L.status,
            base::strf("BC by velocity bands, against %s", p.ownDrag() ? "the own drag table"
                                                           : p.G7      ? "G7"
                                                                       : "G1"));
  } else {
    c.label(fontRegular, 30, red, L.status, notice);
  }

  static constexpr std::array<std::string_view, 5> counts{"OFF", "2", "3", "4", "5"};
  chips(
      c, L.count, "BANDS", counts, n == 0 ? 0 : static_cast<int>(n) - 1,
      [this](int i) { st.prof().setBandCount(i == 0 ? 0 : static_cast<std::size_t>(i) + 1); },
      "RIFLE:BANDS");

  // Row r shows band n - 1 - r: the fastest on top, as the makers list them.
  for (std::size_t r = 0; r < n && r < L.fps.size(); ++r) {
    const std::size_t i = n - 1 - r;
    const int number = static_cast<int>(r) + 1;
    const std::string from = base::strf("BAND %d FROM", number);
    const std::string fromName = base::strf("RIFLE:BAND-%d-FROM", number);
    stepper(c, L.fps[r],
            {quantity(Member(&solver::BCBand::FPS, i)), from,
             i == 0 ? "the slowest band: below its velocity too" : "the airspeed its BC holds from",
             fromName});
    const std::string bc = base::strf("BAND %d BC", number);
    const std::string bcName = base::strf("RIFLE:BAND-%d-BC", number);
    const std::string sub = i + 1 == n ? "from " + st.velStr(b[i].FPS) + " up"
                            : i == 0
                                ? "below " + st.velStr(b[1].FPS)
                                : "from " + st.velStr(b[i].FPS) + " to " + st.velStr(b[i + 1].FPS);
    stepper(c, L.bc[r], {quantity(Member(&solver::BCBand::BC, i)), bc, sub, bcName});
  }

  fitIn(c, fontRegular, blue, L.rule,
        n == 0 ? "Off: the BC on the first page holds at every velocity"
               : "Each BC holds from its band's velocity up to the next band's");

  c.button(
      L.back, "BACK TO THE SECOND PAGE", Look::outlined, [this] { st.RiflePage = riflePageMore; },
      "RIFLE:BANDS-BACK");
}

}  // namespace vantrel::ui
