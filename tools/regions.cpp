#include "tools/regions.h"

#include <algorithm>

#include "base/format.h"
#include "base/quote.h"
#include "ui/app.h"

namespace vantrel::tools {

std::vector<NamedRegion> namedRegions(std::span<const draw::hit> hits) {
  std::vector<NamedRegion> out;
  out.reserve(hits.size());
  for (const draw::hit& h : hits) out.push_back({h.x0, h.y0, h.x1, h.y1, h.name});
  return out;
}

std::vector<NamedRegion> layOut(model::State st, int width, int height) {
  // No display and no path: the frame is rendered for its regions, and
  // nothing is shown or saved.
  ui::App a(nullptr, {}, std::string(), std::move(st), draw::Context(width, height));
  a.Show();
  return namedRegions(a.regions());
}

// Only read: opening the state as vantrel does would move an unusable file
// aside, which is vantrel's business alone.
std::expected<SavedLayout, std::string> savedRegions(const std::string& path, int width,
                                                     int height) {
  if (path.empty())
    return std::unexpected(
        "no configuration directory (neither XDG_CONFIG_HOME nor HOME is set), so vantrel saves "
        "no state to work the names out from");
  auto read = model::readState(path);
  if (read) return SavedLayout{layOut(std::move(*read), width, height), true};
  if (read.error().kind == model::StateError::Kind::absent)
    return SavedLayout{layOut(model::defaultState(), width, height), false};
  return std::unexpected(read.error().text());
}

std::string regionLines(std::span<const NamedRegion> regions) {
  std::string out;
  for (const NamedRegion& r : regions)
    out += base::strf("%d %d %d %d %s\n", r.x0, r.y0, r.x1, r.y1, r.name.c_str());
  return out;
}

bool looksLikeName(std::string_view word) {
  return !word.empty() && word[0] >= 'A' && word[0] <= 'Z';
}

std::expected<Point, std::string> centreOf(std::span<const NamedRegion> regions,
                                           std::string_view name) {
  const auto named = std::ranges::find(regions, name, &NamedRegion::name);
  if (named == regions.end())
    return std::unexpected("no touch region named " + base::quote(name, base::readableQuoting));
  const std::string quoted = base::quote(name, base::readableQuoting);
  if (named->x1 <= named->x0 || named->y1 <= named->y0)
    return std::unexpected("the touch region " + quoted + " is empty");
  const Point p{named->x0 + (named->x1 - named->x0) / 2, named->y0 + (named->y1 - named->y0) / 2};
  // A tap works the first region that holds it, which must be this one.
  const auto first = regions.begin() + draw::firstHolding(regions, p.x, p.y);
  if (first != named)
    return std::unexpected(base::strf("the centre of %s (%d %d) is covered by %s", quoted.c_str(),
                                      p.x, p.y, first->name.c_str()));
  return p;
}

}  // namespace vantrel::tools
