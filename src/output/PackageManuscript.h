// A manuscript that is a ZIP package of XML parts: an OpenDocument text (.odt) or a Word document
// in Office Open XML (.docx). Its kind is told by its content, whatever word processor is chosen.
//
// The text that counts is the text a reader sees: the paragraphs of the body, of comments,
// headers, footers, footnotes and endnotes (in an OpenDocument text, content.xml and the master
// pages of styles.xml; in a Word document, the main document part and the parts its
// relationships name as such). Deleted text of tracked changes, field instructions and the
// fallback copies of alternate content do not count. Within a paragraph a code is found also
// when the word processor has split it over several pieces of text (spell-check marks, revision
// ids, a change of formatting inside the code); a tab, a line break, a footnote or a frame ends
// the text a code can run through.
//
// The new version has every code replaced by its citation and nothing else changed: each code's
// citation goes where its first character was, in that character's formatting (an italic
// "et al." and a bold invalid code as their own spans or runs), the rest of the code's
// characters are taken out, and every other byte of the XML parts, and every other part, stays
// as it was. Optionally the bibliography is appended at the end of the body as paragraphs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/BibliographyParagraphs.h"
#include "output/ManuscriptCitation.h"
#include "output/ManuscriptKind.h"
#include "output/ZipPackage.h"
#include "platform/FileSystem.h"

namespace quorvex {

// The two XML vocabularies of document text.
enum class TextDialect { OpenDocument, WordProcessingML };

// One XML part of the document's text, parsed; its codes in the order of the text.
class TextPart {
 public:
  TextPart();
  ~TextPart();
  TextPart(TextPart&&) noexcept;
  TextPart& operator=(TextPart&&) noexcept;

  // Parses the part's bytes (UTF-8); false, with problem in words for the user, when it is no
  // well-formed XML.
  bool parse(std::string name, std::string bytes, TextDialect dialect, std::string& problem);

  const std::string& name() const { return name_; }
  const std::string& bytes() const { return bytes_; }
  // The number of each code found (its low 16 bits), in order.
  std::vector<std::uint16_t> codes() const;

  // The part with every code replaced by citation(number), and, when appended is given, those
  // paragraphs at the end of the document's body (for the main part).
  using CitationFor = std::function<const CitationText&(std::uint16_t)>;
  std::string rewritten(const CitationFor& citation,
                        const std::vector<DocumentParagraph>* appended = nullptr) const;

 private:
  struct Impl;
  std::string name_;
  std::string bytes_;
  std::unique_ptr<Impl> impl_;
};

class PackageManuscript {
 public:
  // Opens the package in file (which must outlive it) and parses its text parts. Null when it
  // is no OpenDocument text or Word document, or breaks a rule of ZipPackage.h, or one of its
  // text parts is not well-formed; problem then says why, in words for the user.
  static std::unique_ptr<PackageManuscript> open(File& file, std::string& problem,
                                                 const PackageLimits& limits = {});

  // The kind of document a package is, without reading its text; nullopt when it is no readable
  // package of either kind.
  static std::optional<ManuscriptKind> kindOf(File& file);

  ManuscriptKind kind() const { return kind_; }
  // The text parts, the main one first.
  const std::vector<TextPart>& parts() const { return parts_; }
  // The numbers of all the codes, part by part in the order of parts().
  std::vector<std::uint16_t> codes() const;

  // Writes the new version to out (empty, open for writing); false, with problem set, when it
  // cannot be written. The package is closed afterwards.
  bool writeTo(File& out, const TextPart::CitationFor& citation,
               const std::vector<DocumentParagraph>* appended, std::string& problem);

 private:
  PackageManuscript() = default;

  std::unique_ptr<ZipPackage> package_;
  ManuscriptKind kind_ = ManuscriptKind::OpenDocument;
  std::vector<TextPart> parts_;
};

}  // namespace quorvex
