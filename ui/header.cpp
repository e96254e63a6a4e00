#include <string>

#include "base/format.h"
#include "ui/app.h"

namespace vantrel::ui {

// The selected profile's name and the figures the solution depends on, with
// the EXIT button. It is drawn first, so EXIT is every frame's first region.
void App::header(canvas& c) {
  const Profile& p = st.prof();
  c.button(1370, 50, 200, 96, "EXIT", Look::outlined, [this] {
    if (onExit) onExit();
  });

  const int nameSize = c.fit(fontBold, 60, 1290, p.Name);
  c.text(fontBold, nameSize, black, 50, 122, p.Name);

  const Muzzle mv = p.muzzle();
  const std::string line = base::strf(
      "%.0f gr  \u00b7  %s %.3f  \u00b7  %s (%s)  \u00b7  zero %.0f %s  \u00b7  %s clicks",
      p.WeightGr, p.G7 ? "G7" : "G1", p.BC, st.velStr(mv.FPS).c_str(), mv.Source.c_str(), p.Zero,
      st.distUnit(), turrets[static_cast<std::size_t>(p.Turret)].title);
  const int lineSize = c.fit(fontRegular, 34, 1520, line);
  c.text(fontRegular, lineSize, blue, 50, 190, line);

  c.fill(50, 212, 1520, 4, black);
}

}  // namespace vantrel::ui
