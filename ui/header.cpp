#include <string>

#include "model/card.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

std::string fieldTags(const State& s) {
  const Profile& p = s.prof();
  std::string tags;
  if (p.spinOn()) tags += "  ·  spin drift";
  if (p.powderOn()) tags += "  ·  powder temp.";
  return tags;
}

// The selected profile's name and the figures the solution depends on, with
// the EXIT button. It is drawn first, so EXIT is every frame's first region.
void App::header(canvas& c) {
  const ShellLayout& L = lay.shell;
  const Profile& p = st.prof();
  c.button(
      L.exit, "EXIT", Look::outlined,
      [this] {
        if (onExit) onExit();
      },
      "EXIT");
  // A full refresh by hand, for the ghosts e-ink keeps.
  c.button(
      L.refresh, "REFRESH", Look::outlined, [this] { refreshAsked = true; }, "REFRESH");

  const int nameSize = c.fit(fontBold, L.name.size, L.name.box.w, p.Name);
  c.text(fontBold, nameSize, black, L.name.box.x, L.name.base, p.Name);

  const std::string line = summaryLine(st) + fieldTags(st);
  const int lineSize = c.fit(fontRegular, L.summary.size, L.summary.box.w, line);
  c.text(fontRegular, lineSize, blue, L.summary.box.x, L.summary.base, line);

  c.fill(L.rule, black);
}

}  // namespace vantrel::ui
