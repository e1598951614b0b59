/*
 * Maps each document kind to its message wording and extension; the extension table also drives
 * the lookup of command-line words and the naming of output files.
 */
#include "output/DocumentFormat.h"

namespace quorvex {

std::string_view documentRole(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Docx: return "Word document";
    case DocumentFormat::Odt: return "OpenDocument text";
    case DocumentFormat::Rtf: return "RTF file";
    case DocumentFormat::Html: return "HTML file";
  }
  return {};
}

std::string_view documentExtension(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Docx: return ".docx";
    case DocumentFormat::Odt: return ".odt";
    case DocumentFormat::Rtf: return ".rtf";
    case DocumentFormat::Html: return ".html";
  }
  return {};
}

std::optional<DocumentFormat> documentFormatNamed(std::string_view word) {
  for (DocumentFormat format : kDocumentFormats) {
    // The match is exact, so "DOCX" finds nothing. An empty extension would make substr(1) throw,
    // so a kind added to kDocumentFormats needs its case in documentExtension().
    if (documentExtension(format).substr(1) == word) return format;
  }
  return std::nullopt;
}

std::string documentNameFor(std::string_view name, DocumentFormat format) {
  if (name.empty()) return {};
  const std::size_t folder = name.find_last_of('/');
  const std::size_t start = folder == std::string_view::npos ? 0 : folder + 1;
  // Only the last dot counts: "a.b/biblio.v2.wp" has start 4 and dot 13, giving "a.b/biblio.v2"
  // plus the extension.
  std::size_t dot = name.rfind('.');
  // A dot that begins the name (".biblio") or lies in a folder's name is no extension.
  if (dot == std::string_view::npos || dot <= start) dot = name.size();
  return std::string(name.substr(0, dot)) + std::string(documentExtension(format));
}

}  // namespace quorvex
