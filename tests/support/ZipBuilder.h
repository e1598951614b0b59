// Small ZIP packages made in memory with libzip, for the tests of document packages, and ways
// to read one back.
#pragma once

#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::test {

struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;  // kept as it is instead of deflated
};

// The bytes of a ZIP file holding the entries in order.
inline std::string makeZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) throw std::runtime_error("zip_source_buffer_create");
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open_from_source");
  for (const ZipEntry& e : entries) {
    zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    zip_int64_t at = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (at < 0) throw std::runtime_error("zip_file_add " + e.name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(at),
                             e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::string bytes;
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(st.size);
    zip_int64_t got = zip_source_read(buffer, bytes.data(), st.size);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// The smallest Word document a reader takes: its content types, the package's relationship to
// its main part, and that part.
inline std::string makeWordPackage(const std::string& documentXml) {
  return makeZip(
      {{"[Content_Types].xml",
        "<Types><Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {"_rels/.rels",
        "<Relationships><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>"},
       {"word/document.xml", documentXml}});
}

struct ReadEntry {
  std::string name;
  std::string data;
  zip_uint16_t method = 0;
  zip_uint64_t packedSize = 0;
  time_t mtime = 0;
};

// The entries of a ZIP file in order; empty when it cannot be opened or read.
inline std::vector<ReadEntry> readZip(const std::string& bytes) {
  std::vector<ReadEntry> out;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    ReadEntry e{st.name, std::string(st.size, '\0'), st.comp_method, st.comp_size, st.mtime};
    zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!f || zip_fread(f, e.data.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
      out.clear();
      if (f) zip_fclose(f);
      break;
    }
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_discard(archive);
  zip_error_fini(&error);
  return out;
}

}  // namespace quorvex::test
