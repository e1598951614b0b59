// Reading documents back as a word processor shows them, for the tests of the bibliography's
// documents: each paragraph's text with its attributes (bold, italic, underline, superscript,
// subscript), its indents and whether it is centred, the styles resolved through their parents.
// Written from the formats' own rules, apart from the code that writes them: Word documents
// (document.xml and styles.xml), OpenDocument texts (content.xml and styles.xml, or one flat
// .fodt as LibreOffice converts to), HTML pages as a browser shows them (blanks folded, the
// style sheet's paragraph margins), and RTF.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "output/BibliographyParagraphs.h"

namespace quorvex::test {

struct ReadParagraph {
  std::vector<ParagraphRun> runs;  // UTF-8, neighbours of the same attributes joined
  double marginLeft = 0;           // inches
  double textIndent = 0;           // inches; negative for a hanging indent
  bool centred = false;
  std::string text() const;
};

// Each reader gives nullopt, with the reason in problem, when the text is not well-formed.
std::optional<std::vector<ReadParagraph>> readWordDocument(const std::string& documentXml,
                                                           const std::string& stylesXml,
                                                           std::string& problem);
// stylesXml may be the same text as contentXml (a flat document).
std::optional<std::vector<ReadParagraph>> readOpenDocument(const std::string& contentXml,
                                                           const std::string& stylesXml,
                                                           std::string& problem);
std::optional<std::vector<ReadParagraph>> readHtmlPage(const std::string& html,
                                                       std::string& problem);
std::optional<std::vector<ReadParagraph>> readRtf(const std::string& rtf, std::string& problem);

// The paragraphs of a package or a file of the kind, by its extension (".docx", ".odt",
// ".fodt", ".html", ".rtf").
std::optional<std::vector<ReadParagraph>> readDocument(const std::string& bytes,
                                                       const std::string& extension,
                                                       std::string& problem);

}  // namespace quorvex::test
