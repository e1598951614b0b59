// The file formats Quorvex imports and exports, by name, and the readers and writers of those
// beside MEDLINE (which has its own reader and writer, with its layouts and options).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "exchange/ExportedFields.h"
#include "exchange/ImportedReference.h"

namespace quorvex {

enum class ExchangeFormat { Medline, Ris, BibTex, CslJson };

inline constexpr ExchangeFormat kExchangeFormats[] = {ExchangeFormat::Medline, ExchangeFormat::Ris,
                                                      ExchangeFormat::BibTex,
                                                      ExchangeFormat::CslJson};

// The names of the command line: "medline", "ris", "bibtex", "csl-json"; nullopt for any other.
std::optional<ExchangeFormat> exchangeFormatNamed(std::string_view name);
std::string_view exchangeFormatName(ExchangeFormat format);
// For people: "MEDLINE", "RIS", "BibTeX", "CSL JSON".
std::string_view exchangeFormatTitle(ExchangeFormat format);
// The file dialogs' filter: "RIS Files(*.ris)|*.ris|All Files(*.*)|*.*|".
std::string exchangeFormatFilter(ExchangeFormat format);
// The usual extension, without its period: "med", "ris", "bib", "json".
std::string_view exchangeFormatExtension(ExchangeFormat format);

// The format a file's name says by its extension (.med, .ris, .bib, .json, in any case, and
// PubMed's .nbib for MEDLINE);
// nullopt for any other name.
std::optional<ExchangeFormat> exchangeFormatOfFileName(std::string_view name);

// The reader of a format; null for MEDLINE.
ReferenceReader exchangeFormatReader(ExchangeFormat format);

// Writing a file of references one after another: start, each reference with its key, end.
// Not for MEDLINE.
void writeExchangeStart(ExchangeFormat format, std::string& out);
void writeExchangeReference(ExchangeFormat format, const ReferenceRecord& reference,
                            std::string_view key, const ExportOptions& options, bool first,
                            std::string& out);
void writeExchangeEnd(ExchangeFormat format, std::string& out);

// A whole file of references, keyed as if they were numbered 1, 2, ... in the order given.
std::string writeExchangeFile(ExchangeFormat format, std::span<const ReferenceRecord> references,
                              const ExportOptions& options = {});

}  // namespace quorvex
