// An SVG picture drawn as PNG with librsvg, for the main picture Word and
// older readers show. The handle has no base file, so librsvg loads nothing
// the SVG names outside itself (only data: addresses); the drawing is at
// most 4096 pixels a side.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "docx_export/state.h"

namespace orvel_docx::docx_export {

namespace {

constexpr double kMostSide = 4096;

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

}  // namespace

std::optional<std::string> svg_to_png(std::string_view svg, float width_px, float height_px) {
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

}  // namespace orvel_docx::docx_export
