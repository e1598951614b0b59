// The kinds of whole new document a bibliography can be written as, beside the text file and
// the word-processor file: a Word document, an OpenDocument text, an RTF file and an HTML page.
// Each one holds the bibliography's title and its paragraphs with their attributes and hanging
// indent, in Unicode.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

enum class DocumentFormat { Docx, Odt, Rtf, Html };

inline constexpr std::array<DocumentFormat, 4> kDocumentFormats = {
    DocumentFormat::Docx, DocumentFormat::Odt, DocumentFormat::Rtf, DocumentFormat::Html};

// One document a run writes: its kind and its name.
struct DocumentOutput {
  DocumentFormat format = DocumentFormat::Docx;
  std::string name;
  bool operator==(const DocumentOutput&) const = default;
};

// What the messages call a file of the kind: "Word document", "OpenDocument text", "RTF file",
// "HTML file". Each kind's is its own, so a run's files can be told apart by it.
std::string_view documentRole(DocumentFormat format);
// Its extension with the dot: ".docx", ".odt", ".rtf", ".html".
std::string_view documentExtension(DocumentFormat format);
// The kind named by a word of the command line ("docx", "odt", "rtf", "html"); nullopt for any
// other word.
std::optional<DocumentFormat> documentFormatNamed(std::string_view word);

// The name of the document of the kind that stands in for a file called `name`: the same
// folder and name with the kind's extension in place of its own ("biblio.wp" gives
// "biblio.docx", "biblio" gives "biblio.docx"). An empty name stays empty.
std::string documentNameFor(std::string_view name, DocumentFormat format);

}  // namespace quorvex
