#include "packaging/icon/icon.h"

#include "draw/draw.h"

namespace vantrel::icon {

std::vector<std::uint8_t> Draw(int size) {
  using namespace draw;
  // A square panel makes the logical canvas 1620 x 1620.
  const Context panel(size, size);
  canvas c = panel.newCanvas();
  constexpr int mid = 810;

  // The reticle: a thick ring and four posts with a gap at the centre, heavy
  // enough to stay a ring when the launcher shrinks the icon.
  c.disc(mid, mid, 700, black);
  c.disc(mid, mid, 600, white);
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    c.line(mid + dx * 640, mid + dy * 640, mid + dx * 230, mid + dy * 230, 40, black);

  // The bullet's path, a quadratic curve rising from the lower left and
  // falling into the centre, drawn over the ring.
  constexpr double x0 = 90, y0 = 1180, bx = 620, by = 230;
  auto at = [&](double t, double a, double b, double e) {
    return (1 - t) * (1 - t) * a + 2 * (1 - t) * t * b + t * t * e;
  };
  constexpr int steps = 200;
  for (int i = 0; i < steps; ++i) {
    const double t0 = double(i) / steps, t1 = double(i + 1) / steps;
    c.line(at(t0, x0, bx, mid), at(t0, y0, by, mid), at(t1, x0, bx, mid), at(t1, y0, by, mid), 50,
           blue);
  }

  // The point of impact, set off from the path by a white collar.
  c.disc(mid, mid, 150, white);
  c.disc(mid, mid, 105, blue);

  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(size) * size * 3);
  for (std::size_t i = 0; i + 3 < c.img.size(); i += 4)
    rgb.insert(rgb.end(), {c.img[i], c.img[i + 1], c.img[i + 2]});
  return rgb;
}

}  // namespace vantrel::icon
