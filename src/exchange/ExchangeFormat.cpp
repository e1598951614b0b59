/*
 * Maps each exchange format to its command-line name, title, extension, dialog filter and reader,
 * and passes writing calls on to the writer of the chosen format. The lookups by name and by file
 * extension walk kExchangeFormats and compare with what the switch functions return, so a format
 * missing from that array is never found. Writing goes start, references, end, all into the same
 * string, and only CSL JSON puts something at the start and the end. writeExchangeFile runs that
 * sequence over a whole list once the citation keys are assigned.
 */
#include "exchange/ExchangeFormat.h"

#include "exchange/BibTexReader.h"
#include "exchange/BibTexWriter.h"
#include "exchange/CitationKeys.h"
#include "exchange/CslJsonReader.h"
#include "exchange/CslJsonWriter.h"
#include "exchange/RisReader.h"
#include "exchange/RisWriter.h"

namespace quorvex {

// The match is exact, case included: "ris" is found, "RIS" is not.
std::optional<ExchangeFormat> exchangeFormatNamed(std::string_view name) {
  for (ExchangeFormat format : kExchangeFormats) {
    if (exchangeFormatName(format) == name) return format;
  }
  return std::nullopt;
}

std::string_view exchangeFormatName(ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Medline: return "medline";
    case ExchangeFormat::Ris: return "ris";
    case ExchangeFormat::BibTex: return "bibtex";
    case ExchangeFormat::CslJson: return "csl-json";
  }
  // Reached only by a value outside the enumerators; the empty view stands for no name.
  return {};
}

std::string_view exchangeFormatTitle(ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Medline: return "MEDLINE";
    case ExchangeFormat::Ris: return "RIS";
    case ExchangeFormat::BibTex: return "BibTeX";
    case ExchangeFormat::CslJson: return "CSL JSON";
  }
  return {};
}

// These must stay in lower case, because exchangeFormatOfFileName lowers the file's extension
// before comparing it with them.
std::string_view exchangeFormatExtension(ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Medline: return "med";
    case ExchangeFormat::Ris: return "ris";
    case ExchangeFormat::BibTex: return "bib";
    case ExchangeFormat::CslJson: return "json";
  }
  return {};
}

std::string exchangeFormatFilter(ExchangeFormat format) {
  // MEDLINE's label and pattern differ in case, which the general form below cannot produce from
  // one extension.
  if (format == ExchangeFormat::Medline) return "Medline Files(*.Med)|*.med|All Files(*.*)|*.*|";
  const std::string extension(exchangeFormatExtension(format));
  return std::string(exchangeFormatTitle(format)) + " Files(*." + extension + ")|*." + extension +
         "|All Files(*.*)|*.*|";
}

std::optional<ExchangeFormat> exchangeFormatOfFileName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A slash after the last period means the period belongs to a directory: "refs.ris/list" has no
  // extension.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string extension(name.substr(dot + 1));
  // Only A to Z are lowered, whatever the locale, so "RIS" becomes "ris" and other bytes stay.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (ExchangeFormat format : kExchangeFormats) {
    if (exchangeFormatExtension(format) == extension) return format;
  }
  // PubMed saves its citations in the MEDLINE format under .nbib.
  if (extension == "nbib") return ExchangeFormat::Medline;
  return std::nullopt;
}

ReferenceReader exchangeFormatReader(ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Ris: return readRis;
    case ExchangeFormat::BibTex: return readBibTex;
    case ExchangeFormat::CslJson: return readCslJson;
    case ExchangeFormat::Medline: break;
  }
  // Callers have to test for null before calling the reader.
  return nullptr;
}

void writeExchangeStart(ExchangeFormat format, std::string& out) {
  if (format == ExchangeFormat::CslJson) writeCslJsonStart(out);
}

void writeExchangeReference(ExchangeFormat format, const ReferenceRecord& reference,
                            std::string_view key, const ExportOptions& options, bool first,
                            std::string& out) {
  switch (format) {
    case ExchangeFormat::Ris: writeRisReference(reference, key, options, out); break;
    case ExchangeFormat::BibTex: writeBibTexEntry(reference, key, options, out); break;
    case ExchangeFormat::CslJson: writeCslJsonItem(reference, key, options, first, out); break;
    // Nothing is appended, so writeExchangeFile gives an empty string for MEDLINE.
    case ExchangeFormat::Medline: break;
  }
}

void writeExchangeEnd(ExchangeFormat format, std::string& out) {
  if (format == ExchangeFormat::CslJson) writeCslJsonEnd(out);
}

std::string writeExchangeFile(ExchangeFormat format, std::span<const ReferenceRecord> references,
                              const ExportOptions& options) {
  CitationKeys keys;
  // Every reference is added before assign runs, and the keys are read back below under the same
  // numbers, i + 1.
  for (std::size_t i = 0; i < references.size(); ++i) {
    keys.add(static_cast<std::uint16_t>(i + 1), references[i]);
  }
  keys.assign();
  std::string out;
  writeExchangeStart(format, out);
  for (std::size_t i = 0; i < references.size(); ++i) {
    writeExchangeReference(format, references[i], keys.key(static_cast<std::uint16_t>(i + 1)),
                           options, i == 0, out);
  }
  writeExchangeEnd(format, out);
  return out;
}

}  // namespace quorvex
