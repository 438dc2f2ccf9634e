// make-samples: draws the sample sprites of samples/ and writes them into the folder named on the
// command line. Everything is computed from geometry alone (no clock, no random numbers), so every
// run writes the same bytes and the committed files can be checked against a fresh run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tools/spr_builder.h"

namespace {

using pellmire::Bytes;
using pellmire::tools::ArtFrame;

constexpr double kPi = std::numbers::pi;

struct Rgb {
  std::uint8_t r, g, b;
};

// A palette in file form (red, green, blue, alpha). Entries left unset stay opaque black.
class FilePalette {
 public:
  FilePalette() {
    for (std::size_t i = 0; i < 256; ++i) bytes_[i * 4 + 3] = 0xFF;
  }
  void Set(std::size_t index, Rgb c) {
    bytes_[index * 4 + 0] = c.r;
    bytes_[index * 4 + 1] = c.g;
    bytes_[index * 4 + 2] = c.b;
  }
  // Consecutive entries from `first`, darkest shade first.
  void SetRamp(std::size_t first, std::initializer_list<Rgb> shades) {
    for (const Rgb& c : shades) Set(first++, c);
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_ = Bytes(1024, 0);
};

// Palette indexes, top row first, no padding: what an ArtFrame holds.
class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  void Put(int x, int y, std::uint8_t index) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[Offset(x, y)] = index;
  }
  ArtFrame Frame() const {
    return ArtFrame{static_cast<std::int16_t>(width_), static_cast<std::int16_t>(height_), pixels_, std::nullopt};
  }

 private:
  std::size_t Offset(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }

  int width_;
  int height_;
  Bytes pixels_;
};

// A shape is tested at pixel centres; its colour is chosen per pixel.
using Inside = std::function<bool(double x, double y)>;
using Shade = std::function<std::uint8_t(double x, double y)>;

// Paints a shape and, when `outline` is set, a one-pixel border around it (the 4-neighbours of the
// shape that lie outside it). Later shapes cover earlier ones, border included, which is what
// separates a near arm from the body behind it.
void Paint(Canvas& canvas, const Inside& inside, const Shade& shade, std::optional<std::uint8_t> outline) {
  const int w = canvas.width();
  const int h = canvas.height();
  std::vector<char> mask(static_cast<std::size_t>(w * h), 0);
  const auto in = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && mask[static_cast<std::size_t>(y * w + x)] != 0;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask[static_cast<std::size_t>(y * w + x)] = inside(x + 0.5, y + 0.5) ? 1 : 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (in(x, y)) {
        canvas.Put(x, y, shade(x + 0.5, y + 0.5));
      } else if (outline && (in(x - 1, y) || in(x + 1, y) || in(x, y - 1) || in(x, y + 1))) {
        canvas.Put(x, y, *outline);
      }
    }
  }
}

struct Vec3 {
  double x, y, z;
};

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Normalized(Vec3 v) {
  const double n = std::sqrt(Dot(v, v));
  return {v.x / n, v.y / n, v.z / n};
}

// Screen coordinates: x to the right, y down, z towards the viewer. The light comes from the upper
// left, in front of the sprite.
const Vec3 kLight = Normalized({-0.45, -0.6, 0.66});

// Picks one of `count` shades (0 darkest) for a lighting value in [-1, 1].
int ShadeStep(double light, int count, double ambient) {
  const double v = ambient + (1.0 - ambient) * std::max(0.0, light);
  return std::clamp(static_cast<int>(std::lround(v * (count - 1))), 0, count - 1);
}

std::uint8_t Index(std::size_t first, int step) { return static_cast<std::uint8_t>(first + static_cast<std::size_t>(step)); }

// --- The walking figure -------------------------------------------------------------------------

// Walker palette: 4-shade ramps, darkest first.
constexpr std::uint8_t kWalkOutline = 1;
constexpr std::size_t kSkin = 2;
constexpr std::size_t kHair = 6;
constexpr std::size_t kShirt = 10;
constexpr std::size_t kTrousers = 14;
constexpr std::size_t kLeather = 18;
constexpr std::uint8_t kWalkShadow = 22;
constexpr std::uint8_t kEyeWhite = 23;

FilePalette WalkerPalette() {
  FilePalette p;
  p.Set(0, {146, 190, 214});  // background: a pale sky
  p.Set(kWalkOutline, {36, 28, 44});
  p.SetRamp(kSkin, {{164, 94, 70}, {210, 134, 98}, {240, 174, 132}, {255, 212, 174}});
  p.SetRamp(kHair, {{66, 36, 26}, {102, 58, 34}, {140, 86, 46}, {182, 122, 68}});
  p.SetRamp(kShirt, {{112, 30, 42}, {170, 48, 54}, {214, 84, 70}, {246, 136, 108}});
  p.SetRamp(kTrousers, {{34, 44, 94}, {50, 72, 142}, {76, 106, 182}, {118, 148, 216}});
  p.SetRamp(kLeather, {{54, 34, 26}, {86, 56, 36}, {122, 82, 52}, {160, 114, 74}});
  p.Set(kWalkShadow, {112, 150, 172});
  p.Set(kEyeWhite, {250, 248, 240});
  return p;
}

struct Point {
  double x, y;
};

// A direction `degrees` away from straight down, positive towards the front (+x).
Point Along(Point from, double degrees, double length) {
  const double a = degrees * kPi / 180.0;
  return {from.x + std::sin(a) * length, from.y + std::cos(a) * length};
}

// A round-ended stroke from a to b: closest point on the axis and the distance to it.
struct Capsule {
  Point a, b;
  double radius;

  Point Closest(double x, double y) const {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return {a.x + t * dx, a.y + t * dy};
  }
  bool Contains(double x, double y) const {
    const Point c = Closest(x, y);
    return std::hypot(x - c.x, y - c.y) <= radius;
  }
  // Lighting of a rounded surface: the normal leans out from the axis.
  double Light(double x, double y) const {
    const Point c = Closest(x, y);
    const double nx = (x - c.x) / radius;
    const double ny = (y - c.y) / radius;
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    return Dot(Normalized({nx, ny, nz + 0.35}), kLight);
  }
};

// Paints a stroke in one 4-shade ramp; `depth` darkens limbs on the far side of the body.
void PaintLimb(Canvas& canvas, const Capsule& limb, std::size_t ramp, int depth) {
  Paint(
      canvas, [&](double x, double y) { return limb.Contains(x, y); },
      [&](double x, double y) { return Index(ramp, std::max(0, ShadeStep(limb.Light(x, y), 4, 0.25) - depth)); },
      kWalkOutline);
}

struct Leg {
  Point hip, knee, ankle, toe;
};

// Thigh swings `swing` degrees forward of vertical; the knee folds back by `bend` degrees.
Leg MakeLeg(Point hip, double swing, double bend) {
  constexpr double kThigh = 7.0;
  constexpr double kShin = 7.0;
  Leg leg{hip, {}, {}, {}};
  leg.knee = Along(hip, swing, kThigh);
  leg.ankle = Along(leg.knee, swing - bend, kShin);
  leg.toe = {leg.ankle.x + 2.5, leg.ankle.y};
  return leg;
}

void PaintLeg(Canvas& canvas, const Leg& leg, int depth) {
  PaintLimb(canvas, {leg.hip, leg.knee, 2.1}, kTrousers, depth);
  PaintLimb(canvas, {leg.knee, leg.ankle, 1.8}, kTrousers, depth);
  PaintLimb(canvas, {{leg.ankle.x - 0.5, leg.ankle.y}, leg.toe, 1.5}, kLeather, depth);
}

void PaintArm(Canvas& canvas, Point shoulder, double swing, int depth) {
  const Point elbow = Along(shoulder, swing, 5.5);
  const Point wrist = Along(elbow, swing + 30.0, 4.5);
  // Short sleeves: a bare forearm keeps the arm apart from the shirt behind it.
  PaintLimb(canvas, {elbow, wrist, 1.3}, kSkin, depth);
  PaintLimb(canvas, {wrist, Along(wrist, swing + 30.0, 1.0), 1.6}, kSkin, depth);
  PaintLimb(canvas, {shoulder, Along(shoulder, swing, 4.0), 1.7}, kShirt, depth);
}

// One frame of an 8-step walk cycle, facing right. Legs swing in opposite phase; each arm swings
// against the leg on its side. The hip sits as high as the longer leg allows, which gives the body
// its natural bob without a separate rule.
Canvas WalkerFrame(int step) {
  constexpr double kGround = 45.0;
  constexpr double kHipX = 15.5;
  const double phase = 2.0 * kPi * step / 8.0;

  const auto legAt = [&](double ph, double hipY) {
    // The swinging leg (moving forwards) folds at the knee; the leg on the ground stays straight.
    return MakeLeg({kHipX, hipY}, 24.0 * std::sin(ph), 42.0 * std::max(0.0, std::cos(ph)));
  };
  const Leg nearProbe = legAt(phase, 0.0);
  const Leg farProbe = legAt(phase + kPi, 0.0);
  const double reach = std::max(nearProbe.ankle.y, farProbe.ankle.y) + 1.5;
  const double hipY = std::round(kGround - reach);
  const Leg nearLeg = legAt(phase, hipY);
  const Leg farLeg = legAt(phase + kPi, hipY);

  const Point shoulder{kHipX + 0.8, hipY - 10.0};
  const double armSwing = 30.0 * std::sin(phase);

  Canvas canvas(32, 48);

  // Shadow on the ground, no outline: it is the one part that is not an object.
  Paint(
      canvas,
      [&](double x, double y) {
        const double dx = (x - kHipX - 1.0) / 8.0;
        const double dy = (y - (kGround + 0.5)) / 1.6;
        return dx * dx + dy * dy <= 1.0;
      },
      [](double, double) { return kWalkShadow; }, std::nullopt);

  PaintArm(canvas, shoulder, -armSwing, 1);
  PaintLeg(canvas, farLeg, 1);

  // Body: a rounded block of shirt with a belt at the bottom.
  const Capsule torso{{kHipX + 0.6, hipY - 8.0}, {kHipX + 0.3, hipY - 2.5}, 3.8};
  Paint(
      canvas, [&](double x, double y) { return torso.Contains(x, y); },
      [&](double x, double y) {
        return Index(kShirt, ShadeStep(torso.Light(x, y), 4, 0.3));
      },
      kWalkOutline);

  PaintLeg(canvas, nearLeg, 0);

  // The belt goes over the tops of both legs, where the trousers meet the shirt.
  Paint(
      canvas,
      [&](double x, double y) { return torso.Contains(x, y) && y > hipY - 2.0 && y < hipY; },
      [&](double x, double y) { return Index(kLeather, ShadeStep(torso.Light(x, y), 4, 0.3)); }, std::nullopt);

  // Head with hair over the top and the back, and one eye looking ahead.
  const Point head{kHipX + 1.6, hipY - 17.5};
  const Capsule skull{head, head, 5.6};
  Paint(
      canvas, [&](double x, double y) { return skull.Contains(x, y); },
      [&](double x, double y) {
        const double nx = (x - head.x) / skull.radius;
        const double ny = (y - head.y) / skull.radius;
        const int shade = ShadeStep(skull.Light(x, y), 4, 0.3);
        const bool hair = ny < -0.35 + 0.3 * nx || (nx < -0.25 && ny < 0.45);
        return Index(hair ? kHair : kSkin, shade);
      },
      kWalkOutline);
  canvas.Put(static_cast<int>(head.x + 2.6), static_cast<int>(head.y + 0.2), kWalkOutline);
  canvas.Put(static_cast<int>(head.x + 1.6), static_cast<int>(head.y + 0.2), kEyeWhite);

  PaintArm(canvas, shoulder, armSwing, 0);
  return canvas;
}

// --- The spinning coin --------------------------------------------------------------------------

constexpr std::uint8_t kCoinOutline = 1;
constexpr std::size_t kGold = 2;  // 8 shades
constexpr int kGoldShades = 8;
constexpr std::uint8_t kSparkle = 10;

FilePalette CoinPalette() {
  FilePalette p;
  p.Set(0, {38, 42, 64});  // background: deep slate
  p.Set(kCoinOutline, {50, 26, 12});
  p.SetRamp(kGold, {{82, 44, 12},
                    {122, 70, 16},
                    {164, 100, 22},
                    {202, 136, 30},
                    {232, 170, 46},
                    {248, 204, 86},
                    {255, 232, 150},
                    {255, 250, 222}});
  p.Set(kSparkle, {255, 255, 255});
  return p;
}

// A five-pointed star, point up, of outer radius `outer`, centred on the origin.
bool InStar(double u, double v, double outer) {
  const double r = std::hypot(u, v);
  if (r > outer) return false;
  // Angle from straight up, folded into one of the ten half-points.
  double a = std::atan2(u, -v);
  const double sector = kPi / 5.0;
  a = std::fmod(std::fabs(a), 2.0 * sector);
  if (a > sector) a = 2.0 * sector - a;
  // Edge from the point (radius outer, angle 0) to the notch (radius inner, angle sector).
  const double inner = outer * 0.42;
  const double px = outer;
  const double qx = inner * std::cos(sector);
  const double qy = inner * std::sin(sector);
  const double x = r * std::cos(a);
  const double y = r * std::sin(a);
  // Inside when on the origin's side of the line from p to q.
  return (qx - px) * y - qy * (x - px) >= 0.0;
}

// One of 12 frames of a full turn about the vertical axis, 30 degrees apart. Both faces carry the
// same star, so the front and the back read alike; the light on them differs.
Canvas CoinFrame(int step) {
  constexpr double kCx = 16.0;
  constexpr double kCy = 16.0;
  constexpr double kRadius = 14.0;
  constexpr double kThickness = 3.0;
  const double angle = 2.0 * kPi * step / 12.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double facing = c >= 0.0 ? 1.0 : -1.0;  // which face looks at the viewer
  const double squeeze = std::fabs(c);
  const double faceX = kCx + facing * (kThickness / 2.0) * s;
  const double rearX = kCx - facing * (kThickness / 2.0) * s;
  const Vec3 faceNormal{facing * s, 0.0, facing * c};
  const Vec3 across{facing * c, 0.0, -facing * s};  // the face's own horizontal axis

  const auto halfSpan = [&](double y) {
    const double t = (y - kCy) / kRadius;
    return t * t >= 1.0 ? -1.0 : kRadius * std::sqrt(1.0 - t * t);
  };
  const auto onFace = [&](double x, double y) {
    const double h = halfSpan(y);
    return h >= 0.0 && std::fabs(x - faceX) <= h * squeeze;
  };
  const auto onCoin = [&](double x, double y) {
    const double h = halfSpan(y);
    if (h < 0.0) return false;
    return x >= std::min(faceX, rearX) - h * squeeze && x <= std::max(faceX, rearX) + h * squeeze;
  };
  // The light picks a middle shade; relief moves it up or down the ramp from there, so the star
  // still reads when the whole face is bright or dark.
  const auto gold = [](double light, int relief) {
    const int base = static_cast<int>(std::lround(1.5 + 3.5 * std::max(0.0, light)));
    return Index(kGold, std::clamp(base + relief, 0, kGoldShades - 1));
  };
  // A surface that leans out of the face by `tilt` along the face direction (u, v).
  const auto tilted = [&](double u, double v, double tilt) {
    const double r = std::hypot(u, v);
    if (r == 0.0) return Dot(faceNormal, kLight);
    const Vec3 out{across.x * u / r, v / r, across.z * u / r};
    return Dot(Normalized({faceNormal.x + tilt * out.x, faceNormal.y + tilt * out.y, faceNormal.z + tilt * out.z}),
               kLight);
  };

  Canvas canvas(32, 32);
  Paint(
      canvas, onCoin,
      [&](double x, double y) {
        const double v = y - kCy;
        if (!onFace(x, y)) {
          // The milled edge: a cylinder around the coin's axis, with grooves on every other row.
          const double sinPhi = std::clamp(v / kRadius, -1.0, 1.0);
          const double cosPhi = std::sqrt(1.0 - sinPhi * sinPhi);
          const double side = s >= 0.0 ? -1.0 : 1.0;
          const Vec3 n{side * c * cosPhi, sinPhi, std::fabs(s) * cosPhi};
          const int groove = (static_cast<int>(y) % 2 == 0) ? 1 : 0;
          return Index(kGold, std::max(0, ShadeStep(Dot(n, kLight), kGoldShades, 0.2) - groove));
        }
        // Face coordinates: the face is a circle of kRadius; u runs along `across`.
        const double u = squeeze > 0.0 ? (x - faceX) / squeeze : 0.0;
        const double r = std::hypot(u, v) / kRadius;
        if (r > 0.92) return gold(tilted(u, v, 1.2), 0);   // outer bevel, sloping outwards
        if (r > 0.80) return gold(tilted(u, v, 0.0), 1);   // raised rim, flat
        if (r > 0.74) return gold(tilted(u, v, -1.0), 0);  // inner bevel, sloping inwards
        // The star is raised: lit on its upper left edge, shaded on its lower right.
        const double step1 = squeeze > 0.0 ? 1.0 / squeeze : 1.0;
        const double outer = kRadius * 0.55;
        if (InStar(u, v, outer)) {
          if (!InStar(u - step1, v - 1.0, outer)) return gold(tilted(u, v, 0.0), 2);
          if (!InStar(u + step1, v + 1.0, outer)) return gold(tilted(u, v, 0.0), -2);
          return gold(tilted(u, v, 0.0), 1);
        }
        return gold(tilted(u, v, 0.0), -1);  // the field, recessed
      },
      kCoinOutline);

  // A glint on the rim when the face turns most towards the light.
  if (step == 11) {
    const int gx = 9;
    const int gy = 6;
    canvas.Put(gx, gy, kSparkle);
    canvas.Put(gx - 1, gy, Index(kGold, 7));
    canvas.Put(gx + 1, gy, Index(kGold, 7));
    canvas.Put(gx, gy - 1, Index(kGold, 7));
    canvas.Put(gx, gy + 1, Index(kGold, 7));
  }
  return canvas;
}

// --- The chest: one frame of an odd width -------------------------------------------------------

constexpr std::uint8_t kChestOutline = 1;
constexpr std::size_t kWood = 2;   // 5 shades
constexpr std::size_t kBrass = 7;  // 5 shades
constexpr std::uint8_t kKeyhole = 12;

FilePalette ChestPalette() {
  FilePalette p;
  p.Set(0, {112, 150, 92});  // background: a grassy green
  p.Set(kChestOutline, {40, 24, 20});
  p.SetRamp(kWood, {{78, 42, 28}, {110, 62, 38}, {146, 86, 50}, {178, 112, 66}, {206, 142, 88}});
  p.SetRamp(kBrass, {{104, 74, 30}, {150, 112, 40}, {198, 156, 58}, {236, 200, 96}, {255, 238, 170}});
  p.Set(kKeyhole, {24, 14, 12});
  return p;
}

// 37 x 23 pixels: rows of 37 need 3 padding bytes each once unpacked.
Canvas ChestFrame() {
  constexpr int kWidth = 37;
  constexpr int kHeight = 23;
  constexpr double kMid = kWidth / 2.0;
  constexpr double kLidBottom = 9.0;
  Canvas canvas(kWidth, kHeight);

  const auto lidTop = [&](double x) {
    const double t = (x - kMid) / (kMid - 1.0);
    return 1.0 + 4.0 * t * t;
  };
  const auto inChest = [&](double x, double y) {
    if (x < 1.0 || x > kWidth - 1.0 || y > kHeight - 1.0) return false;
    return y >= lidTop(x);
  };
  const auto onBand = [](double x) { return (x > 5.0 && x < 8.0) || (x > 29.0 && x < 32.0); };
  const auto inLock = [&](double x, double y) { return std::fabs(x - kMid) < 3.6 && y > 6.0 && y < 14.0; };

  Paint(
      canvas, inChest,
      [&](double x, double y) {
        // Light from the upper left: brighter towards the left, and on the lid's curved top.
        const double across = (kMid - x) / kMid;  // 1 at the left edge, -1 at the right
        const bool lid = y < kLidBottom;
        if (inLock(x, y)) {
          const double lx = x - kMid;
          const double ly = y - 10.0;
          if (std::fabs(lx) < 0.9 && ly > -1.8 && ly < 1.2) return kKeyhole;
          if (std::fabs(lx) < 0.6 && ly > -1.8 && ly < 2.4) return kKeyhole;
          const bool edgeLit = lx < -2.6 || y < 7.0;
          const bool edgeDark = lx > 2.6 || y > 13.0;
          return Index(kBrass, edgeLit ? 4 : edgeDark ? 1 : 3);
        }
        if (onBand(x)) {
          // Each band is three pixels wide: lit on its left, shaded on its right.
          const int column = static_cast<int>(x) - (x < kMid ? 5 : 29);
          int step = column == 0 ? 3 : column == 1 ? 2 : 1;
          if (lid && y < lidTop(x) + 1.5) ++step;
          // Rivets along the bands.
          const int iy = static_cast<int>(y);
          const bool rivetColumn = static_cast<int>(x) == 6 || static_cast<int>(x) == 30;
          if (rivetColumn && (iy == 11 || iy == 16 || iy == 20)) return Index(kBrass, 4);
          return Index(kBrass, std::clamp(step, 0, 4));
        }
        const int iy = static_cast<int>(y);
        if (lid) {
          // The lid is lit at its crown and darkens towards the seam.
          const double depth = (y - lidTop(x)) / (kLidBottom - lidTop(x));
          int step = depth < 0.3 ? 4 : depth < 0.7 ? 3 : 2;
          if (across < -0.55) --step;
          if (iy == static_cast<int>(kLidBottom) - 1) step = 1;
          return Index(kWood, std::clamp(step, 0, 4));
        }
        // The body: three horizontal planks with dark joints and a shadow under the lid.
        if (iy == static_cast<int>(kLidBottom)) return kChestOutline;
        if (iy == 10) return Index(kWood, 0);
        if (iy == 14 || iy == 18) return Index(kWood, 0);
        int step = iy == 15 || iy == 19 || iy == 11 ? 3 : 2;
        if (across > 0.6) ++step;
        if (across < -0.6) --step;
        // Grain: short darker streaks at fixed places along each plank.
        const int ix = static_cast<int>(x);
        if ((ix * 5 + iy * 11) % 17 == 0) --step;
        return Index(kWood, std::clamp(step, 0, 4));
      },
      kChestOutline);
  return canvas;
}

// --- Writing ------------------------------------------------------------------------------------

bool WriteSprite(const std::filesystem::path& folder, const std::string& name, const std::vector<ArtFrame>& frames,
                 const FilePalette& palette) {
  const Bytes bytes = pellmire::tools::BuildSpr(frames, palette.bytes());
  const std::filesystem::path path = folder / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "make-samples: cannot write " << path.string() << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-samples FOLDER\n  writes walker.spr, coin.spr and chest.spr into FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << "make-samples: cannot create " << folder.string() << ": " << ec.message() << '\n';
    return 1;
  }

  std::vector<ArtFrame> walker;
  for (int step = 0; step < 8; ++step) walker.push_back(WalkerFrame(step).Frame());
  std::vector<ArtFrame> coin;
  for (int step = 0; step < 12; ++step) coin.push_back(CoinFrame(step).Frame());
  const std::vector<ArtFrame> chest{ChestFrame().Frame()};

  const bool ok = WriteSprite(folder, "walker.spr", walker, WalkerPalette()) &&
                  WriteSprite(folder, "coin.spr", coin, CoinPalette()) &&
                  WriteSprite(folder, "chest.spr", chest, ChestPalette());
  return ok ? 0 : 1;
}
