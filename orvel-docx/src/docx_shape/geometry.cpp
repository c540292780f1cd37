/*
 * Turns a shape into SVG path text plus a flag that tells closed outlines from open lines. Presets
 * go by name through one shared table of recipes, which read their adjust values with defaults and
 * build the text from points, arcs and curves. Custom geometry takes another path: its guides are
 * worked out first, in order, and then its drawing commands are walked with a running pen position
 * and scaled to the box. Both routes draw in a box from 0,0 to w,h with y running down, and both
 * answer with nothing when they cannot draw the shape.
 */
#include "docx_shape/geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "docx_shape/preview.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_shape {

namespace {

using Points = std::vector<std::pair<double, double>>;
constexpr double kPi = std::numbers::pi;

// An adjust value missing from the map takes the default its recipe passes in. The values are raw
// file units, so the caller divides them, by 100000 for a share of a side or by 60000 for degrees.
double adj(const Adjust& adjust, const char* name, double fallback) {
  const auto found = adjust.find(name);
  return found == adjust.end() ? fallback : found->second;
}

// Builds one path text from pieces: letters as they are, numbers through f.
struct PathText {
  std::string text;
  PathText& operator<<(const char* piece) {
    text += piece;
    return *this;
  }
  PathText& operator<<(double n) {
    text += f(n);
    return *this;
  }
};

std::string rectangle(double w, double h) { return rect_path(w, h); }

// Lays the arrow out lying along x, with length L and thickness T, and turns it into the box at
// the end. For a rightArrow of 200 by 100 with default values the head is 50 long and the shaft
// runs from y 25 to 75, so the outline goes from 0,25 to 150,25, out to 150,0, to the tip at
// 200,50 and back the same way below.
Geometry block_arrow(std::string_view name, const Adjust& a, double w, double h, bool twin) {
  const bool along_x = name == "rightArrow" || name == "notchedRightArrow" ||
                       name == "stripedRightArrow" || name == "leftRightArrow" ||
                       name == "leftArrow";
  const double L = along_x ? w : h;
  const double T = along_x ? h : w;
  const double ss = std::min(w, h);
  const double k = adj(a, "adj1", 50000) / 100000;
  // The head is measured on the shorter side but cannot be longer than the arrow itself, which
  // matters for short, thick arrows.
  const double hl = std::min(ss * adj(a, "adj2", 50000) / 100000, L);
  const double y0 = (T - k * T) / 2;
  const double y1 = k * T + y0;
  Points pts;
  if (twin) {
    // Keeps the base of the second head from falling before that of the first. With L 100 and hl
    // 70 the plain difference would be 30 and the outline would cross itself; m becomes 70 and the
    // two heads meet there.
    const double m = std::max(L - hl, hl);
    pts = {{0, T / 2}, {hl, 0}, {hl, y0}, {m, y0},  {m, 0},
           {L, T / 2}, {m, T},  {m, y1},  {hl, y1}, {hl, T}};
  } else {
    const double n = std::max(L - hl, 0.0);
    pts = {{0, y0}, {n, y0}, {n, 0}, {L, T / 2}, {n, T}, {n, y1}, {0, y1}};
  }
  // Right and left-right arrows are already in place. A left arrow is mirrored, a down or up-down
  // arrow has its axes swapped, and an up arrow is swapped and flipped, so the tip at x = L lands
  // on y = 0.
  for (auto& [x, y] : pts) {
    if (name == "leftArrow") {
      x = L - x;
    } else if (name == "upArrow") {
      // The old x is kept because the next line overwrites it before y is worked out from it.
      const double ox = x;
      x = y;
      y = L - ox;
    } else if (name == "downArrow" || name == "upDownArrow") {
      std::swap(x, y);
    }
  }
  return {poly(pts), true};
}

// The tip is an offset from the centre of the box, in 100000ths of its sides, and may lie outside
// the box. In a box of 240 by 100 the defaults put it at about 70,112.5, which is 12.5 below the
// bottom edge.
std::pair<double, double> wedge_tip(const Adjust& a, double w, double h) {
  return {w / 2 + w * adj(a, "adj1", -20833) / 100000, h / 2 + h * adj(a, "adj2", 62500) / 100000};
}

// Draws a rectangle with the tip spliced into the side it lies beyond. Top and bottom are tested
// before left and right, so a tip beyond a corner grows out of the top or bottom edge.
Geometry wedge_rect(const Adjust& a, double w, double h) {
  const auto [tx, ty] = wedge_tip(a, w, h);
  const double xc = std::clamp(tx, 0.0, w);
  // The foot of the wedge is a sixth of the side wide, centred on the tip and cut off at the
  // corners. With w 240 a tip at x 70 gives a foot from 50 to 90, while a tip at x -50 gives one
  // from 0 to 20.
  const double xl = std::clamp(xc - w / 12, 0.0, w);
  const double xr = std::clamp(xc + w / 12, 0.0, w);
  const double yc = std::clamp(ty, 0.0, h);
  const double yt = std::clamp(yc - h / 12, 0.0, h);
  const double yb = std::clamp(yc + h / 12, 0.0, h);
  Points pts;
  if (ty > h) {
    // The points run clockwise, so the bottom edge is walked from right to left and xr must come
    // before xl. Swapping them would make the wedge cross itself.
    pts = {{0, 0}, {w, 0}, {w, h}, {xr, h}, {tx, ty}, {xl, h}, {0, h}};
  } else if (ty < 0) {
    pts = {{0, 0}, {xl, 0}, {tx, ty}, {xr, 0}, {w, 0}, {w, h}, {0, h}};
  } else if (tx > w) {
    // From here on the tip is level with the box, since the tests above took the tips below and
    // above it.
    pts = {{0, 0}, {w, 0}, {w, yt}, {tx, ty}, {w, yb}, {w, h}, {0, h}};
  } else if (tx >= 0) {
    // What is left for this case is a tip inside the box, which gets no wedge: the result is a
    // plain rectangle.
    pts = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  } else {
    pts = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, yb}, {tx, ty}, {0, yt}};
  }
  return {poly(pts), true};
}

// The angle, in radians, is the parameter of the ellipse that fills the box, not the direction
// seen from its centre; the two agree on a circle and on the axes. As y runs down, growing angles
// turn clockwise: 0 is the middle of the right side and a quarter turn is the middle of the
// bottom.
std::pair<double, double> on_ellipse(double w, double h, double angle) {
  return {w / 2 + w / 2 * std::cos(angle), h / 2 + h / 2 * std::sin(angle)};
}

// Leaves a gap of 0.36 radians in the ellipse, centred on the direction of the tip, and closes it
// with two straight lines to the tip. The arc starts just past the gap and goes clockwise the long
// way round, so the start point, the end point and the two flags in the text depend on each other.
Geometry wedge_ellipse(const Adjust& a, double w, double h) {
  const auto [tx, ty] = wedge_tip(a, w, h);
  const double t = std::atan2(ty - h / 2, tx - w / 2);
  const auto [sx, sy] = on_ellipse(w, h, t + 0.18);
  const auto [ex, ey] = on_ellipse(w, h, t - 0.18);
  PathText p;
  p << "M" << sx << " " << sy << "A" << w / 2 << " " << h / 2 << " 0 1 1 " << ex << " " << ey << "L"
    << tx << " " << ty << "Z";
  return {p.text, true};
}

// Angles come in 60000ths of a degree and are turned into degrees here. The defaults, 16200000 and
// 0, give 270 and 0 degrees: the quarter from the top of the ellipse to its right side, as an open
// line.
Geometry arc(const Adjust& a, double w, double h) {
  const double s = adj(a, "adj1", 16200000) / 60000;
  const double e = adj(a, "adj2", 0) / 60000;
  // Brings the sweep above 0 and up to 360, because the arc is drawn clockwise. For the defaults 0
  // - 270 is -270, which becomes 90.
  double sweep = std::fmod(e - s, 360.0);
  if (!(sweep > 0)) sweep += 360;
  const auto [x0, y0] = on_ellipse(w, h, s * kPi / 180);
  const auto [x1, y1] = on_ellipse(w, h, (s + sweep) * kPi / 180);
  PathText p;
  p << "M" << x0 << " " << y0 << "A" << w / 2 << " " << h / 2 << " 0 " << (sweep > 180 ? "1" : "0")
    << " 1 " << x1 << " " << y1;
  return {p.text, false};
}

// The adjust value gives the full height of the lid, hence 200000 for its half: the default 25000
// with h 80 gives ry 10. The first outline goes over the back of the lid, down the side and round
// the bottom; the second adds the front edge of the lid, turning the other way so that it bends
// down.
Geometry can(const Adjust& a, double w, double h) {
  const double ry = h * adj(a, "adj", 25000) / 200000;
  PathText p;
  p << "M0 " << ry << "A" << w / 2 << " " << ry << " 0 0 1 " << w << " " << ry << "V" << h - ry
    << "A" << w / 2 << " " << ry << " 0 0 1 0 " << h - ry << "ZM0 " << ry << "A" << w / 2 << " "
    << ry << " 0 0 0 " << w << " " << ry;
  return {p.text, true};
}

// Runs from the top right corner to the bottom right one, bulging to the left. It must keep to
// absolute M, Q and V, because the right bracket is this text passed through mirror, which cannot
// handle arcs.
std::string left_bracket(const Adjust& a, double w, double h) {
  const double r = h * adj(a, "adj", 8333) / 100000;
  PathText p;
  p << "M" << w << " 0Q0 0 0 " << r << "V" << h - r << "Q0 " << h << " " << w << " " << h;
  return p.text;
}

// The height of the point comes from adj2, while the curls take a fixed 5% of the height. With h
// 100 and the point at 50 the stem runs to 45, bends out to 0,50 and back to 55, then runs on to
// 95 and curls to w,100. Like left_bracket, it has to stay free of arcs for mirror.
std::string left_brace(const Adjust& a, double w, double h) {
  const double m = h * adj(a, "adj2", 50000) / 100000;
  const double e = 0.05 * h;
  PathText p;
  // The bounds here and at the lower stem keep the curls of a point near either end inside the
  // box.
  p << "M" << w << " 0Q" << w / 2 << " 0 " << w / 2 << " " << e << "V" << std::max(m - e, 0.0)
    << "Q" << w / 2 << " " << m << " 0 " << m << "Q" << w / 2 << " " << m << " " << w / 2 << " "
    << std::min(m + e, h) << "V" << 0.95 * h << "Q" << w / 2 << " " << h << " " << w << " " << h;
  return p.text;
}

// Word's cloud: ten bumps, each an arc of an ellipse from where the one
// before ends (its angles are the ones seen on the stretched ellipse), on a
// square of 43200 units scaled to the box; a last bump closes it.
Geometry cloud(double w, double h) {
  struct Bump {
    double rx, ry, start, sweep;  // sizes in units, angles in 60000ths of a degree
  };
  static constexpr Bump kBumps[] = {
      {6753, 9190, -11429249, 7426832}, {5333, 7267, -8646143, 5396714},
      {4365, 5945, -8748475, 5983381},  {4857, 6595, -7859164, 7034504},
      {5333, 7273, -4722533, 6541615},  {6775, 9220, -2776035, 7816140},
      {5785, 7867, 37501, 6842000},     {6752, 9215, 1347096, 6910353},
      {7720, 10543, 3974558, 4882413},  {4360, 5918, -16496525, 8804134}};
  // Both scales apply to radii as well as positions, so in a box that is not square the bumps
  // become ellipses of other proportions, and their angles have to be converted again for the
  // actual size.
  const double sx = w / 43200, sy = h / 43200;
  const double x0 = 3900 * sx, y0 = 14370 * sy;
  double x = x0, y = y0;
  PathText p;
  p << "M" << x << " " << y;
  for (const Bump& b : kBumps) {
    const double rx = b.rx * sx, ry = b.ry * sy;
    // Takes the angle seen from the centre and gives the ellipse parameter that cos and sin below
    // need. When rx is twice ry, a seen 45 degrees becomes about 63.4.
    const auto seen = [&](double a) {
      const double t = a / 60000 * kPi / 180;
      return std::atan2(rx * std::sin(t), ry * std::cos(t));
    };
    const double from = seen(b.start);
    double to = seen(b.start + b.sweep);
    // atan2 answers within half a turn either way, so an end can come out below its start. The
    // first bump is seen from about -190.5 to -66.7 degrees; its start comes back positive and its
    // end negative, and a full turn is added to keep the sweep running forward.
    if (to < from) to += 2 * kPi;
    // The centre is worked back from the point where the last bump ended, so it must be taken
    // before x and y move to the end of this one. It also makes the order of the table part of the
    // shape.
    const double cx = x - rx * std::cos(from), cy = y - ry * std::sin(from);
    x = cx + rx * std::cos(to);
    y = cy + ry * std::sin(to);
    p << "A" << rx << " " << ry << " 0 " << (to - from > kPi ? "1" : "0") << " 1 " << x << " " << y;
  }
  // The chain does not end exactly where it began, so the last bump is sized from half the
  // distance that remains.
  const double r = std::hypot(x - x0, y - y0) / 2;
  p << "A" << 0.8 * r << " " << r << " 0 0 1 " << x0 << " " << y0 << "Z";
  return {p.text, true};
}

using Recipe = std::function<Geometry(std::string_view, const Adjust&, double, double)>;

// The table is built on the first call and shared by later ones. Its keys are views and do not own
// their text, so the names given to it must be string literals or something else that lives as
// long as the program.
const std::unordered_map<std::string_view, Recipe>& recipes() {
  static const std::unordered_map<std::string_view, Recipe> table = [] {
    std::unordered_map<std::string_view, Recipe> t;
    // A name listed twice keeps its first recipe, because emplace does not replace an entry.
    auto add = [&t](std::initializer_list<std::string_view> names, Recipe recipe) {
      for (std::string_view n : names) t.emplace(n, recipe);
    };
    // Shapes without a recipe of their own share a simpler outline: bevels, plaques and snipped
    // corners are drawn here as plain rectangles.
    add({"rect", "bevel", "plaque", "snip1Rect", "snipRoundRect", "flowChartProcess",
         "flowChartManualInput", "flowChartInternalStorage", "flowChartPredefinedProcess"},
        [](auto, const Adjust&, double w, double h) {
          return Geometry{rectangle(w, h), true};
        });
    add({"cloud"}, [](auto, const Adjust&, double w, double h) { return cloud(w, h); });
    // The same simplification with an ellipse: a cloudCallout gets neither bumps nor a tip here.
    add({"ellipse", "sun", "moon", "noSmoking", "smileyFace", "flowChartOr", "flowChartConnector",
         "flowChartSummingJunction", "cloudCallout"},
        [](auto, const Adjust&, double w, double h) {
          return Geometry{ellipse_d(w / 2, h / 2, w / 2, h / 2), true};
        });
    // Shapes with a hole: the inner outline runs the other way round, so the
    // hole stays unfilled.
    add({"frame"}, [](auto, const Adjust& a, double w, double h) {
      // The band stops at half the shorter side, where the hole closes up; beyond that the inner
      // outline would turn inside out. A frame of 200 by 80 gets a band of 10 by default.
      const double d =
          std::clamp(std::min(w, h) * adj(a, "adj1", 12500) / 100000, 0.0, std::min(w, h) / 2);
      PathText p;
      p << "M0 0H" << w << "V" << h << "H0ZM" << d << " " << d << "V" << h - d << "H" << w - d
        << "V" << d << "Z";
      return Geometry{p.text, true};
    });
    add({"donut"}, [](auto, const Adjust& a, double w, double h) {
      const double d =
          std::clamp(std::min(w, h) * adj(a, "adj", 25000) / 100000, 0.0, std::min(w, h) / 2);
      const double rx = w / 2 - d, ry = h / 2 - d;
      PathText p;
      // The hole turns with sweep flag 1 because ellipse_d draws the outer ring with 0. Changing
      // the direction of just one of them would fill the hole.
      p << "M" << d << " " << h / 2 << "A" << rx << " " << ry << " 0 1 1 " << w - d << " " << h / 2
        << "A" << rx << " " << ry << " 0 1 1 " << d << " " << h / 2 << "Z";
      return Geometry{ellipse_d(w / 2, h / 2, w / 2, h / 2) + p.text, true};
    });
    add({"heart"}, [](auto, const Adjust&, double w, double h) {
      // Four curves, clockwise from the notch at a quarter of the height: right lobe, right flank
      // down to the bottom point, then the same two mirrored on the left.
      PathText p;
      p << "M" << w / 2 << " " << h / 4 << "C" << w * 0.5 << " 0 " << w << " 0 " << w << " "
        << h * 0.3 << "C" << w << " " << h * 0.55 << " " << w * 0.6 << " " << h * 0.75 << " "
        << w / 2 << " " << h << "C" << w * 0.4 << " " << h * 0.75 << " 0 " << h * 0.55 << " 0 "
        << h * 0.3 << "C0 0 " << w * 0.5 << " 0 " << w / 2 << " " << h / 4 << "Z";
      return Geometry{p.text, true};
    });
    // The variants with one or two round corners get all four rounded. The default radius is a
    // sixth of the shorter side, so 60 by 120 gives about 10.
    add({"roundRect", "round1Rect", "round2SameRect", "flowChartAlternateProcess"},
        [](auto, const Adjust& a, double w, double h) {
          return Geometry{round_rect(w, h, std::min(w, h) * adj(a, "adj", 16667) / 100000), true};
        });
    // Ends of half ellipses 3475/21600 of the width across, as Word draws them.
    add({"flowChartTerminator"}, [](auto, const Adjust&, double w, double h) {
      const double rx = w * 3475 / 21600, ry = h / 2;
      PathText p;
      p << "M" << rx << " 0H" << w - rx << "A" << rx << " " << ry << " 0 0 1 " << w - rx << " " << h
        << "H" << rx << "A" << rx << " " << ry << " 0 0 1 " << rx << " 0Z";
      return Geometry{p.text, true};
    });
    add({"line", "straightConnector1"}, [](auto, const Adjust&, double w, double h) {
      PathText p;
      p << "M0 0L" << w << " " << h;
      return Geometry{p.text, false};
    });
    add({"bentConnector2"}, [](auto, const Adjust&, double w, double h) {
      PathText p;
      p << "M0 0H" << w << "V" << h;
      return Geometry{p.text, false};
    });
    // All three are drawn with a single vertical run, placed by adj1 as a share of the width;
    // further adjust values are not read.
    add({"bentConnector3", "bentConnector4", "bentConnector5"},
        [](auto, const Adjust& a, double w, double h) {
          PathText p;
          p << "M0 0H" << w * adj(a, "adj1", 50000) / 100000 << "V" << h << "H" << w;
          return Geometry{p.text, false};
        });
    add({"curvedConnector2"}, [](auto, const Adjust&, double w, double h) {
      PathText p;
      p << "M0 0Q" << w << " 0 " << w << " " << h;
      return Geometry{p.text, false};
    });
    add({"curvedConnector3", "curvedConnector4", "curvedConnector5"},
        [](auto, const Adjust& a, double w, double h) {
          // Both control points share this x, one at the height of each end, so the curve leaves
          // and arrives horizontally.
          const double x = w * adj(a, "adj1", 50000) / 100000;
          PathText p;
          p << "M0 0C" << x << " 0 " << x << " " << h << " " << w << " " << h;
          return Geometry{p.text, false};
        });
    add({"triangle"}, [](auto, const Adjust& a, double w, double h) {
      return Geometry{poly({{w * adj(a, "adj", 50000) / 100000, 0}, {w, h}, {0, h}}), true};
    });
    add({"rtTriangle"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{poly({{0, 0}, {w, h}, {0, h}}), true};
    });
    add({"flowChartExtract"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{poly({{w / 2, 0}, {w, h}, {0, h}}), true};
    });
    add({"flowChartMerge"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{poly({{0, 0}, {w, 0}, {w / 2, h}}), true};
    });
    add({"diamond", "flowChartDecision"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{poly({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}), true};
    });
    add({"parallelogram"}, [](auto, const Adjust& a, double w, double h) {
      // The slant is a share of the shorter side, not of the width: 200 by 80 gives 20 by default.
      // The flow chart version below uses a fifth of the width instead.
      const double s = std::min(w, h) * adj(a, "adj", 25000) / 100000;
      return Geometry{poly({{s, 0}, {w, 0}, {w - s, h}, {0, h}}), true};
    });
    add({"flowChartInputOutput"}, [](auto, const Adjust&, double w, double h) {
      const double s = w / 5;
      return Geometry{poly({{s, 0}, {w, 0}, {w - s, h}, {0, h}}), true};
    });
    add({"trapezoid"}, [](auto, const Adjust& a, double w, double h) {
      const double s = std::min(w, h) * adj(a, "adj", 25000) / 100000;
      return Geometry{poly({{0, h}, {s, 0}, {w - s, 0}, {w, h}}), true};
    });
    add({"flowChartManualOperation"}, [](auto, const Adjust&, double w, double h) {
      const double s = w / 5;
      return Geometry{poly({{0, 0}, {w, 0}, {w - s, h}, {s, h}}), true};
    });
    auto hexagon = [](double s, double w, double h) {
      return Geometry{poly({{s, 0}, {w - s, 0}, {w, h / 2}, {w - s, h}, {s, h}, {0, h / 2}}), true};
    };
    // The helper is captured by copy because the recipe outlives the function that builds the
    // table; a reference would dangle.
    add({"hexagon"}, [hexagon](auto, const Adjust& a, double w, double h) {
      return hexagon(std::min(w, h) * adj(a, "adj", 25000) / 100000, w, h);
    });
    add({"flowChartPreparation"},
        [hexagon](auto, const Adjust&, double w, double h) { return hexagon(w / 5, w, h); });
    add({"chevron"}, [](auto, const Adjust& a, double w, double h) {
      const double s = std::min(w, h) * adj(a, "adj", 50000) / 100000;
      return Geometry{poly({{0, 0}, {w - s, 0}, {w, h / 2}, {w - s, h}, {0, h}, {s, h / 2}}), true};
    });
    add({"homePlate"}, [](auto, const Adjust& a, double w, double h) {
      const double s = std::min(w, h) * adj(a, "adj", 50000) / 100000;
      return Geometry{poly({{0, 0}, {w - s, 0}, {w, h / 2}, {w - s, h}, {0, h}}), true};
    });
    add({"flowChartOffpageConnector"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{poly({{0, 0}, {w, 0}, {w, 0.8 * h}, {w / 2, h}, {0, 0.8 * h}}), true};
    });
    add({"octagon"}, [](auto, const Adjust& a, double w, double h) {
      // The default makes a regular octagon of a square: a side of 100 loses 29.289 at both ends,
      // leaving 41.42, which is also the length of each slanted cut.
      const double c = std::min(w, h) * adj(a, "adj", 29289) / 100000;
      return Geometry{
          poly({{c, 0}, {w - c, 0}, {w, c}, {w, h - c}, {w - c, h}, {c, h}, {0, h - c}, {0, c}}),
          true};
    });
    add({"plus"}, [](auto, const Adjust& a, double w, double h) {
      const double c = std::min(w, h) * adj(a, "adj", 25000) / 100000;
      return Geometry{poly({{c, 0},
                            {w - c, 0},
                            {w - c, c},
                            {w, c},
                            {w, h - c},
                            {w - c, h - c},
                            {w - c, h},
                            {c, h},
                            {c, h - c},
                            {0, h - c},
                            {0, c},
                            {c, c}}),
                      true};
    });
    add({"cube"}, [](auto, const Adjust& a, double w, double h) {
      const double d = std::min(w, h) * adj(a, "adj", 25000) / 100000;
      // The front face comes first, then one outline that covers the top and the right side. Both
      // run clockwise and meet along the edges of the front face, so neither cuts a hole in the
      // other.
      return Geometry{poly({{0, d}, {w - d, d}, {w - d, h}, {0, h}}) +
                          poly({{0, d}, {d, 0}, {w, 0}, {w, h - d}, {w - d, h}, {w - d, d}}),
                      true};
    });
    // Word stretches a pentagon and a five-point star past their box's
    // ellipse (by 105.146% across and 110.557% down, about a centre that
    // much lower) so that their corners touch all four sides.
    add({"pentagon"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{star(5, w, h, 1, 1.05146, 1.10557), true};
    });
    add({"heptagon"}, [](auto, const Adjust&, double w, double h) {
      // Starting a quarter turn back puts a corner at the top; the decagon and dodecagon start at
      // 0, with a corner in the middle of the right side.
      return Geometry{regular(7, w, h, -kPi / 2), true};
    });
    add({"decagon"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{regular(10, w, h, 0), true};
    });
    add({"dodecagon"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{regular(12, w, h, 0), true};
    });
    add({"star4"}, [](auto, const Adjust& a, double w, double h) {
      // star wants the inner radius as a share of the outer one, which is half a side, hence the
      // doubling: 12500 becomes 0.25.
      return Geometry{star(4, w, h, 2 * adj(a, "adj", 12500) / 100000), true};
    });
    add({"star5"}, [](auto, const Adjust& a, double w, double h) {
      // The default gives about 0.382. The bounds keep the inner corners between the centre and
      // the outer ellipse; at 50000 the share is exactly 1 and star returns a pentagon.
      const double inner = std::clamp(adj(a, "adj", 19098), 0.0, 50000.0) / 50000;
      return Geometry{star(5, w, h, inner, 1.05146, 1.10557), true};
    });
    add({"star6"}, [](auto, const Adjust&, double w, double h) {
      return Geometry{star(6, w, h, 0.5), true};
    });
    add({"star7", "star8", "star10", "star12", "star16", "star24", "star32"},
        [](std::string_view name, const Adjust&, double w, double h) {
          // The number of points is read from the name, "star16" giving 16. A name added to this
          // list must be "star" followed by a number, or stoi throws.
          const int n = std::stoi(std::string(name.substr(4)));
          return Geometry{star(n, w, h, 0.75), true};
        });
    add({"rightArrow", "notchedRightArrow", "stripedRightArrow", "leftArrow", "upArrow",
         "downArrow"},
        [](std::string_view name, const Adjust& a, double w, double h) {
          return block_arrow(name, a, w, h, false);
        });
    add({"leftRightArrow", "upDownArrow"},
        [](std::string_view name, const Adjust& a, double w, double h) {
          return block_arrow(name, a, w, h, true);
        });
    // The line callouts share the wedge of the rectangular one, and the rounded one is drawn with
    // square corners.
    add({"callout1", "borderCallout1", "accentCallout1", "wedgeRectCallout",
         "wedgeRoundRectCallout"},
        [](auto, const Adjust& a, double w, double h) { return wedge_rect(a, w, h); });
    add({"wedgeEllipseCallout"},
        [](auto, const Adjust& a, double w, double h) { return wedge_ellipse(a, w, h); });
    add({"arc"}, [](auto, const Adjust& a, double w, double h) { return arc(a, w, h); });
    add({"can", "flowChartMagneticDisk"},
        [](auto, const Adjust& a, double w, double h) { return can(a, w, h); });
    add({"leftBracket"}, [](auto, const Adjust& a, double w, double h) {
      return Geometry{left_bracket(a, w, h), false};
    });
    add({"rightBracket"}, [](auto, const Adjust& a, double w, double h) {
      // Mirroring the finished text keeps both brackets alike, whatever changes in left_bracket.
      return Geometry{mirror(left_bracket(a, w, h), w), false};
    });
    add({"leftBrace"}, [](auto, const Adjust& a, double w, double h) {
      return Geometry{left_brace(a, w, h), false};
    });
    add({"rightBrace"}, [](auto, const Adjust& a, double w, double h) {
      return Geometry{mirror(left_brace(a, w, h), w), false};
    });
    add({"flowChartDocument"}, [](auto, const Adjust&, double w, double h) {
      PathText p;
      // The wavy lower edge is one curve from right to left, pulled up first and then down. Its
      // second control point lies below the box at 1.02 of the height, but the curve itself
      // reaches only about 0.89.
      p << "M0 0H" << w << "V" << 0.83 * h << "C" << 0.7 * w << " " << 0.65 * h << " " << 0.3 * w
        << " " << 1.02 * h << " 0 " << 0.83 * h << "Z";
      return Geometry{p.text, true};
    });
    return t;
  }();
  return table;
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

// The guides of a custom geometry: the shape's own names (its width and
// height, their fractions, the quarter angles), then the adjust values of
// its a:avLst and the formulas of its a:gdLst, each formula reading the
// names before it. Angles are in 60,000ths of a degree.
class Guides {
 public:
  // The order here matters, as a formula sees just the names stored before it: built-in names
  // first, then the adjust values, then the guides. A later entry with the same name replaces the
  // earlier one, built-in names included.
  Guides(const Node& cust_geom, double w, double h) {
    const double ss = std::min(w, h);
    names_ = {{"w", w},           {"h", h},           {"l", 0},
              {"t", 0},           {"r", w},           {"b", h},
              {"hc", w / 2},      {"vc", h / 2},      {"ls", std::max(w, h)},
              {"ss", ss},         {"cd2", 10800000},  {"cd4", 5400000},
              {"cd8", 2700000},   {"3cd4", 16200000}, {"3cd8", 8100000},
              {"5cd8", 13500000}, {"7cd8", 18900000}};
    // Fractions of the sides under their usual names: with w 120, wd12 is 10.
    for (int d : {2, 3, 4, 5, 6, 8, 10, 12, 32}) {
      names_["wd" + std::to_string(d)] = w / d;
      names_["hd" + std::to_string(d)] = h / d;
    }
    for (int d : {2, 4, 6, 8, 16, 32}) names_["ssd" + std::to_string(d)] = ss / d;
    std::size_t count = 0;
    for (const char* list : {"a:avLst", "a:gdLst"}) {
      const Node* gds = cust_geom.child(list);
      if (!gds) continue;
      for (const Node* gd : gds->els()) {
        // The count runs across both lists and covers a:gd elements alone. Guides past the limit
        // are skipped without an error, so a coordinate that names one of them will not resolve.
        if (gd->name != "a:gd" || ++count > kMaxGuides) continue;
        const std::optional<std::string> name = gd->get("name");
        const std::optional<std::string> fmla = gd->get("fmla");
        if (!name || !fmla) continue;
        // A formula that cannot be worked out leaves its name as it was, usually undefined. The
        // shape fails later, and only if something it draws needs that name.
        if (const std::optional<double> v = formula(*fmla)) names_[*name] = *v;
      }
    }
  }

  // A coordinate: a number, or the name of a guide.
  std::optional<double> value(std::string_view text) const {
    text = orvel_base::trim(text);
    // Numbers are tried before names, so a guide whose name reads as a number cannot be reached.
    if (const std::optional<double> n = decimal(text); n && std::isfinite(*n)) return n;
    const auto found = names_.find(std::string(text));
    if (found == names_.end()) return std::nullopt;
    return found->second;
  }

 private:
  static constexpr std::size_t kMaxGuides = 1000;

  std::optional<double> formula(std::string_view text) const {
    std::vector<double> args;
    std::string_view op;
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && text[at] == ' ') ++at;
      std::size_t end = at;
      while (end < text.size() && text[end] != ' ') ++end;
      if (end == at) break;
      const std::string_view token = text.substr(at, end - at);
      at = end;
      if (op.empty()) {
        op = token;
        continue;
      }
      const std::optional<double> v = value(token);
      if (!v || args.size() == 3) return std::nullopt;
      args.push_back(*v);
    }
    // One angle unit in radians. Angles go in and out in these units: "at2 1 1" gives 2700000,
    // which is 45 degrees, and "cos 100 3600000" gives 50.
    const double deg = kPi / 180 / 60000;
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : 0.0; };
    const double x = arg(0), y = arg(1), z = arg(2);
    double r = 0;
    // Division by zero and the root of a negative number give 0 instead of failing. "?:" takes its
    // second operand only when the first is above 0, and "pin" holds the middle operand between
    // the outer two, so "pin 0 60000 50000" is 50000.
    if (op == "val")
      r = x;
    else if (op == "*/")
      r = z == 0 ? 0 : x * y / z;
    else if (op == "+-")
      r = x + y - z;
    else if (op == "+/")
      r = z == 0 ? 0 : (x + y) / z;
    else if (op == "?:")
      r = x > 0 ? y : z;
    else if (op == "abs")
      r = std::abs(x);
    else if (op == "at2")
      r = std::atan2(y, x) / deg;
    else if (op == "cat2")
      r = x * std::cos(std::atan2(z, y));
    else if (op == "sat2")
      r = x * std::sin(std::atan2(z, y));
    else if (op == "cos")
      r = x * std::cos(y * deg);
    else if (op == "sin")
      r = x * std::sin(y * deg);
    else if (op == "tan")
      r = x * std::tan(y * deg);
    else if (op == "max")
      r = std::max(x, y);
    else if (op == "min")
      r = std::min(x, y);
    else if (op == "mod")
      r = std::sqrt(x * x + y * y + z * z);
    else if (op == "pin")
      r = y < x ? x : (y > z ? z : y);
    else if (op == "sqrt")
      r = x < 0 ? 0 : std::sqrt(x);
    else
      return std::nullopt;
    // Overflow or an undefined result stops here, so no infinite or NaN value is stored as a guide
    // for later formulas and coordinates.
    if (!std::isfinite(r)) return std::nullopt;
    return r;
  }

  // Every name resolved so far, in the units of the file: lengths in the unit of w and h, angles
  // in 60000ths of a degree.
  std::unordered_map<std::string, double> names_;
};

// The a:pt kids of a command through the guides; nothing when one does not
// read.
std::optional<Points> guide_points(const Node& cmd, const Guides& guides) {
  Points out;
  for (const Node* pt : cmd.els()) {
    if (pt->name != "a:pt") continue;
    const std::optional<double> x = guides.value(pt->get("x").value_or(""));
    const std::optional<double> y = guides.value(pt->get("y").value_or(""));
    if (!x || !y) return std::nullopt;
    out.emplace_back(*x, *y);
  }
  return out;
}

}  // namespace

// Accepts plain constants such as "val 25000" and skips other formulas. A skipped or unreadable
// entry stays out of the map, so the recipe falls back on its default; of two with one name the
// later counts.
Adjust adjust_of(const Node& prst_geom) {
  Adjust out;
  const Node* list = prst_geom.child("a:avLst");
  if (!list) return out;
  for (const Node* gd : list->els()) {
    if (gd->name != "a:gd") continue;
    const std::optional<std::string> name = gd->get("name");
    const std::optional<std::string> fmla = gd->get("fmla");
    if (!name || !fmla || !fmla->starts_with("val ")) continue;
    if (const std::optional<double> v =
            decimal(orvel_base::trim(std::string_view(*fmla).substr(4)))) {
      out[*name] = *v;
    }
  }
  return out;
}

// The name is passed on to the recipe because arrows and stars share one recipe among several
// names. The sides must not be negative: several recipes use them as the upper bound of a clamp
// that starts at 0.
std::optional<Geometry> preset(std::string_view name, const Adjust& adjust, double w, double h) {
  const auto& table = recipes();
  const auto found = table.find(name);
  if (found == table.end()) return std::nullopt;
  return found->second(name, adjust, w, h);
}

// Joins all paths of the shape into one text. A known command with an unreadable value gives up
// the whole shape instead of leaving out a piece, since the commands after it continue from where
// it ends.
std::optional<Geometry> custom(const Node& cust_geom, double w, double h) {
  const Node* list = cust_geom.child("a:pathLst");
  if (!list || list->els().empty()) return std::nullopt;
  // Guides are worked out against the box, not against the size a path declares for itself.
  const Guides guides(cust_geom, w, h);
  std::string out;
  bool closed = false;
  std::size_t commands = 0;
  for (const Node* path : list->els()) {
    if (path->name != "a:path") continue;
    // A path may have its own coordinate size: with w 21600 in a box 200 wide, 10800 lands on 100.
    // Without one the box size is used and the scale is 1. The floor of 1 avoids dividing by zero
    // for a box with no width, as for a vertical line.
    const double pw = path->num("w").value_or(0) > 0 ? *path->num("w") : std::max(w, 1.0);
    const double ph = path->num("h").value_or(0) > 0 ? *path->num("h") : std::max(h, 1.0);
    const double sx = w / pw;
    const double sy = h / ph;
    // A path without the attribute counts as fillable. One marked "none" is still drawn, but
    // closing it does not set the flag in the result.
    const bool fillable = path->get("fill") != "none";
    // The pen position is kept in box units, already scaled. arcTo depends on it, so every command
    // that draws must leave it at its own end point.
    double cur_x = 0;
    double cur_y = 0;
    for (const Node* cmd : path->els()) {
      // The limit covers the whole shape, over all its paths, and counts unknown commands too.
      // Going past it gives no shape at all instead of a cut one.
      if (++commands > kMaxCustomCommands) return std::nullopt;
      PathText p;
      if (cmd->name == "a:moveTo" || cmd->name == "a:lnTo") {
        const auto pts = guide_points(*cmd, guides);
        if (!pts || pts->empty()) return std::nullopt;
        cur_x = pts->front().first * sx;
        cur_y = pts->front().second * sy;
        p << (cmd->name == "a:moveTo" ? "M" : "L") << cur_x << " " << cur_y;
      } else if (cmd->name == "a:cubicBezTo" || cmd->name == "a:quadBezTo") {
        const std::size_t need = cmd->name == "a:cubicBezTo" ? 3 : 2;
        const auto pts = guide_points(*cmd, guides);
        // The number of points must match exactly, because the path text would take extra or
        // missing numbers as parts of other curves.
        if (!pts || pts->size() != need) return std::nullopt;
        p << (need == 3 ? "C" : "Q");
        for (std::size_t i = 0; i < pts->size(); ++i) {
          if (i > 0) p << " ";
          p << (*pts)[i].first * sx << " " << (*pts)[i].second * sy;
        }
        cur_x = pts->back().first * sx;
        cur_y = pts->back().second * sy;
      } else if (cmd->name == "a:arcTo") {
        auto read = [&](const char* name) -> std::optional<double> {
          const std::optional<std::string> v = cmd->get(name);
          return v ? guides.value(*v) : std::nullopt;
        };
        const auto wr = read("wR");
        const auto hr = read("hR");
        const auto st = read("stAng");
        const auto sw = read("swAng");
        if (!wr || !hr || !st || !sw) return std::nullopt;
        const double rx = *wr * sx;
        const double ry = *hr * sy;
        const double s = *st / 60000 * kPi / 180;
        const double d = *sw / 60000 * kPi / 180;
        // The file gives radii and angles but no centre, while the path text needs an end point.
        // The centre follows from the pen lying at the start angle, so it must be found before the
        // pen moves. At scale 1, with the pen at 100,50, radii of 50, start 0 and a sweep of
        // 5400000, the centre is 50,50 and the end is 50,100.
        const double ox = cur_x - rx * std::cos(s);
        const double oy = cur_y - ry * std::sin(s);
        cur_x = ox + rx * std::cos(s + d);
        cur_y = oy + ry * std::sin(s + d);
        // The sweep supplies both flags: more than half a turn picks the long arc, and a positive
        // sweep runs clockwise.
        p << "A" << std::abs(rx) << " " << std::abs(ry) << " 0 " << (std::abs(d) > kPi ? "1" : "0")
          << " " << (d > 0 ? "1" : "0") << " " << cur_x << " " << cur_y;
      } else if (cmd->name == "a:close") {
        p << "Z";
        // One closed, fillable path is enough to mark the whole shape as closed.
        if (fillable) closed = true;
      }
      out += p.text;
    }
  }
  if (out.empty()) return std::nullopt;
  return Geometry{std::move(out), closed};
}

// The outline is closed here, so callers list each corner once and do not repeat the first.
std::string poly(const std::vector<std::pair<double, double>>& pts) {
  PathText p;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    p << (i == 0 ? "M" : "L") << pts[i].first << " " << pts[i].second;
  }
  p << "Z";
  return p.text;
}

// Walks 2n equal steps clockwise from the top, taking outer and inner corners in turn; with 5
// points a step is 36 degrees. An inner share of 1 leaves out the inner corners.
std::string star(int n, double w, double h, double inner, double across, double down) {
  Points pts;
  const double rx = across * w / 2, ry = down * h / 2;
  for (int i = 0; i < 2 * n; ++i) {
    // An inner corner of 1 is no corner: the figure is a polygon.
    if (i % 2 == 1 && inner == 1) continue;
    const double angle = i * kPi / n - kPi / 2;
    const double k = i % 2 == 0 ? 1 : inner;
    // The centre lies ry below the top, not at h / 2, so the first corner stays on the top edge
    // however far the figure is stretched. With a stretch of 1.10557, ry is about 0.553 h and the
    // two lowest corners of a five-point figure land on h.
    pts.emplace_back(w / 2 + k * rx * std::cos(angle), ry + k * ry * std::sin(angle));
  }
  return poly(pts);
}

std::string regular(int n, double w, double h, double start) {
  Points pts;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * kPi * i / n + start;
    pts.emplace_back(w / 2 + (w / 2) * std::cos(angle), h / 2 + (h / 2) * std::sin(angle));
  }
  return poly(pts);
}

std::string round_rect(double w, double h, double r) {
  // Callers pass sides of at least 0 (a VML shape with a negative side is
  // drawn with square corners): clamp's bounds must be in order.
  const double most = std::max(std::min(w, h) / 2, 0.0);
  // A radius over half the shorter side would make the corners overlap, so 30 in a box of 100 by
  // 40 becomes 20. NaN is tested first because clamp would pass it through into the text.
  r = std::isnan(r) ? 0 : std::clamp(r, 0.0, most);
  PathText p;
  p << "M" << r << " 0H" << w - r << "A" << r << " " << r << " 0 0 1 " << w << " " << r << "V"
    << h - r << "A" << r << " " << r << " 0 0 1 " << w - r << " " << h << "H" << r << "A" << r
    << " " << r << " 0 0 1 0 " << h - r << "V" << r << "A" << r << " " << r << " 0 0 1 " << r
    << " 0Z";
  return p.text;
}

std::string ellipse_d(double cx, double cy, double rx, double ry) {
  PathText p;
  // Two half turns are needed, because a single arc that ends where it starts draws nothing. Both
  // use sweep flag 0, and the donut relies on that direction for its hole.
  p << "M" << cx - rx << " " << cy << "A" << rx << " " << ry << " 0 1 0 " << cx + rx << " " << cy
    << "A" << rx << " " << ry << " 0 1 0 " << cx - rx << " " << cy << "Z";
  return p.text;
}

// Rewrites the numbers of a path so that x becomes w - x and leaves y alone; with w 10 a point at
// 10,0 moves to 0,0. It fits absolute commands whose numbers are x and y pairs, plus V and a
// single H. An A command would have its radii and flags mirrored as if they were coordinates.
std::string mirror(std::string_view path, double w) {
  std::string out;
  char command = 0;
  std::size_t index = 0;
  std::size_t at = 0;
  while (at < path.size()) {
    const char c = path[at];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      if (c != 'e' && c != 'E') {
        command = c;
        // Counting starts again at each letter, as its first number is an x again.
        index = 0;
        out += c;
        ++at;
        continue;
      }
    }
    if (c == ' ' || c == ',') {
      ++at;
      continue;
    }
    if (!is_number_char(c)) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    // A sign ends the number before it, so "5-3" reads as 5 and -3 even without a space.
    while (end < path.size() && is_number_char(path[end]) && path[end] != '-' && path[end] != '+') {
      ++end;
    }
    const double n = decimal(path.substr(at, end - at)).value_or(0);
    // Numbers at even places are x, except after V, which takes heights alone.
    const bool x = index % 2 == 0 && command != 'V';
    // A separator goes between two numbers but not straight after a command letter.
    if (!out.empty() && out.back() != command) out += ' ';
    out += f(x ? w - n : n);
    ++index;
    at = end;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace orvel_docx::docx_shape
