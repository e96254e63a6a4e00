#include <string>

#include "model/card.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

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

  const std::string line = summaryLine(st);
  const int lineSize = c.fit(fontRegular, 34, 1520, line);
  c.text(fontRegular, lineSize, blue, 50, 190, line);

  c.fill(50, 212, 1520, 4, black);
}

}  // namespace vantrel::ui
