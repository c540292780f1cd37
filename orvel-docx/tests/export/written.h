// Test helpers for the Word writer: a model from JSON, the package it
// builds, and its entries by name.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>

#include "docx_export/write.h"
#include "docx_import/read.h"
#include "docx_model/json.h"

namespace written {

// A PNG of one pixel, in Base64 as the model holds picture data.
inline const std::string kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg"
    "==";
// The namespace of package relationships, and the start of their types.
inline const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline orvel_docx::docx_model::Document doc(const std::string& json) {
  auto d = orvel_docx::docx_model::read_text<orvel_docx::docx_model::Document>(json);
  EXPECT_TRUE(d) << d.error();
  return d ? d.value() : orvel_docx::docx_model::Document{};
}

// Every entry of an archive, by name.
inline std::map<std::string, std::string> entries(const std::string& archive) {
  std::map<std::string, std::string> out;
  zip_error_t error;
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    out[st.name] = bytes;
  }
  zip_discard(z);
  return out;
}

struct Written {
  std::map<std::string, std::string> parts;
  std::vector<std::string> notes;
  const std::string& operator[](const std::string& name) { return parts[name]; }
};

// The package of a model; a failed build fails the test.
inline Written write(const orvel_docx::docx_model::Document& d) {
  auto built = orvel_docx::docx_export::build(d, "2026-12-18T02:00:00Z");
  EXPECT_TRUE(built) << built.error();
  if (!built) return {};
  return {entries(built.value().bytes), built.value().notes};
}
inline Written write(const std::string& json) { return write(doc(json)); }

// A Word package read as the reader reads a file of that name; a failed read
// fails the test.
inline orvel_docx::docx_model::Document read_package(const std::string& bytes,
                                                     const std::string& name) {
  auto document = orvel_docx::docx_import::read_bytes_package(bytes, name);
  EXPECT_TRUE(document) << document.error();
  return document ? document.value() : orvel_docx::docx_model::Document{};
}

// The bytes of a model's package; a failed build fails the test.
inline std::string package_of(const orvel_docx::docx_model::Document& d) {
  auto built = orvel_docx::docx_export::build(d, "2026-12-18T02:00:00Z");
  EXPECT_TRUE(built) << built.error();
  return built ? built.value().bytes : std::string();
}

inline std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

inline bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

}  // namespace written
