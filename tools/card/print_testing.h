// For the printed cards' tests: reading back what was printed, with
// poppler's tools (their paths set by the build) and cairo's PNG reader.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::tools::testing_print {

// Standard output of a poppler tool run on a file.
inline std::string poppler(const char* tool, const std::string& options, const std::string& file) {
  // Without the tool the test is marked failed but runs on, and the caller gets an empty text.
  if (tool[0] == '\0' || !std::filesystem::exists(tool)) {
    ADD_FAILURE() << "poppler-utils is needed (pdftotext, pdffonts)";
    return "";
  }
  // The quotes keep a path with blanks as one shell word, so the path must hold no single quote.
  // pdftotext writes to a file unless its output is given as "-"; pdffonts prints by itself.
  std::string cmd = std::string(tool) + " " + options + " '" + file + "'" +
                    (std::string(tool).ends_with("pdftotext") ? " -" : "");
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << cmd;
  }
  return text;
}

// Runs of blanks as one, lines apart: pdftotext spaces words as it likes.
inline std::vector<std::string> plainLines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::string out;
    // The form feed that begins a later page counts as blank too, so it goes; a blank line stays
    // as an empty string.
    for (std::string word; w >> word;) out += (out.empty() ? "" : " ") + word;
    v.push_back(out);
  }
  return v;
}
// An empty text has no lines, so at(0) throws.
inline std::string plain(const std::string& s) { return plainLines(s).at(0); }

inline bool hasLine(const std::vector<std::string>& ls, const std::string& want) {
  return std::find(ls.begin(), ls.end(), want) != ls.end();
}

struct image {
  cairo_surface_t* sf = nullptr;
  int w = 0, h = 0;
  explicit image(const std::string& png) {
    struct reader {
      const std::string* data;
      size_t at = 0;
    } r{&png};
    sf = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* out, unsigned int n) {
          auto* rd = static_cast<reader*>(c);
          // A short read turns into an error surface, which ok() reports.
          if (rd->at + n > rd->data->size()) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(out, rd->data->data() + rd->at, n);
          rd->at += n;
          return CAIRO_STATUS_SUCCESS;
        },
        &r);
    // Cairo wants a flush before pixels are read directly.
    cairo_surface_flush(sf);
    w = cairo_image_surface_get_width(sf);
    h = cairo_image_surface_get_height(sf);
  }
  ~image() { cairo_surface_destroy(sf); }
  image(const image&) = delete;
  image& operator=(const image&) = delete;
  bool ok() const { return cairo_surface_status(sf) == CAIRO_STATUS_SUCCESS; }
  // There is no bounds check: x must be below w and y below h. Rows are stride bytes apart, and a
  // pixel is a native 32-bit word with red in bits 16 to 23.
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(sf) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(sf);
    std::uint32_t px;
    std::memcpy(&px, row + 4 * x, 4);
    return {static_cast<int>(px >> 16 & 255), static_cast<int>(px >> 8 & 255),
            static_cast<int>(px & 255)};
  }
};

inline bool isRed(std::array<int, 3> c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; }
// The brightest channel decides, so pure red (255, 0, 0) is not dark.
inline bool isDark(std::array<int, 3> c) { return std::max({c[0], c[1], c[2]}) < 100; }

}  // namespace vantrel::tools::testing_print
