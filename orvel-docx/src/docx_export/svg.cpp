// An SVG picture drawn as PNG with librsvg, for the main picture Word and
// older readers show. The handle has no base file, so librsvg loads nothing
// the SVG names outside itself (only data: addresses); the drawing is at
// most 4096 pixels a side.
//
// Every drawing is bounded before librsvg sees it, and in time while it
// draws: an SVG that declares a DTD (nested entities expand a few hundred
// bytes into millions of letters) is never handed to it, nor one over
// kMostBytes, nor one with more than kMostText characters of text (librsvg
// lays a text out in time that grows with the square of its length: 2,000
// letters take 0.4 s, 10,000 take 10 s); and a drawing not done within
// kMostTime is given up, the write going on without its PNG.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "docx_export/state.h"
#include "orvel_xml/dtd.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_export {

namespace {

constexpr double kMostSide = 4096;
constexpr std::size_t kMostBytes = 16u << 20;
constexpr std::size_t kMostText = 2000;
constexpr std::chrono::seconds kMostTime{20};

struct HandleOwner {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceOwner {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoOwner {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The characters of text the drawing's text elements hold, or none when the
// SVG cannot be read (then it is not drawn either).
std::optional<std::size_t> text_in(std::string_view svg) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(svg, options);
  std::size_t letters = 0;
  std::size_t inside = 0;  // text elements open
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start:
        if (e.local == "text") ++inside;
        break;
      case orvel_xml::Kind::end:
        if (e.local == "text" && inside > 0) --inside;
        break;
      case orvel_xml::Kind::text:
      case orvel_xml::Kind::cdata:
      case orvel_xml::Kind::ref:
        if (inside > 0) letters += e.text.size();
        break;
      case orvel_xml::Kind::eof:
        return letters;
      case orvel_xml::Kind::error:
        return std::nullopt;
      default:
        break;
    }
  }
}

std::optional<std::string> draw(std::string_view svg, float width_px, float height_px);

}  // namespace

bool svg_drawable(std::string_view svg) {
  if (svg.size() > kMostBytes || orvel_xml::declares_dtd(svg)) return false;
  auto letters = text_in(svg);
  return letters && *letters <= kMostText;
}

std::optional<std::string> svg_to_png(std::string_view svg, float width_px, float height_px) {
  if (!svg_drawable(svg)) return std::nullopt;
  // Drawn on a thread of its own that owns what it needs, so a drawing that
  // overruns is left to finish alone while the write goes on.
  struct Job {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::optional<std::string> png;
  };
  auto job = std::make_shared<Job>();
  std::thread([job, svg = std::string(svg), width_px, height_px] {
    auto png = draw(svg, width_px, height_px);
    std::lock_guard lock(job->mutex);
    job->png = std::move(png);
    job->done = true;
    job->done_cv.notify_all();
  }).detach();
  std::unique_lock lock(job->mutex);
  if (!job->done_cv.wait_for(lock, kMostTime, [&] { return job->done; })) return std::nullopt;
  return std::move(job->png);
}

namespace {

std::optional<std::string> draw(std::string_view svg, float width_px, float height_px) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleOwner> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  rsvg_handle_set_dpi(handle.get(), 96);
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || !(w > 0) || !(h > 0)) {
    w = width_px > 0 ? width_px : 480;
    h = height_px > 0 ? height_px : 320;
  }
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return std::nullopt;
  // Twice the shown size where the picture gives one, for a sharp print.
  if (width_px > 0 && height_px > 0) {
    w = 2.0 * width_px;
    h = 2.0 * height_px;
  }
  const double scale = std::min(1.0, kMostSide / std::max(w, h));
  const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
  std::unique_ptr<cairo_surface_t, SurfaceOwner> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  {
    std::unique_ptr<cairo_t, CairoOwner> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
      if (error) g_error_free(error);
      return std::nullopt;
    }
  }
  cairo_surface_flush(surface.get());
  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), append, &png) != CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  return png;
}

}  // namespace

}  // namespace orvel_docx::docx_export
