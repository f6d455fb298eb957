// The receipt logo: where it lives and how it becomes printer dots.
// Thread-safe: reads CFG and the file afresh on each call, keeps nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <QImage>

#include "render/image.h"

namespace kirna::render {

// The application directory joined with LOGO_FILENAME; an absolute file
// name is used unchanged. An empty name gives the directory itself.
std::filesystem::path get_logo_path();
// The same for a given directory and file name (UTF-8).
std::filesystem::path logo_path(const std::filesystem::path& app_dir, const std::string& file_name);

// Opens the picture (any format QImage reads). An image with alpha keeps its
// stored colours and loses the alpha channel (no compositing onto white).
// Throws RenderError with the reason when it cannot be read.
QImage open_logo(const std::filesystem::path& path);

// Shrinks a picture wider than `max_width` to max_width x floor(height *
// (max_width / width)) with Lanczos-3; a narrower one is returned unchanged.
// Throws RenderError when the new size is empty.
QImage fit_logo_width(const QImage& image, std::int64_t max_width);

// open_logo, fit_logo_width and Floyd–Steinberg dithering.
MonoImage load_logo_dots(const std::filesystem::path& path, std::int64_t max_width);

}  // namespace kirna::render
