// The kinds of manuscript whose citation codes Quorvex reads, and what each kind's file looks
// like from outside: the signature that identifies it, the part of the file that holds the
// author's text, and whether its codes are replaced in a new version. The citations' own codes
// for each kind are in ManuscriptCitation.h; a WordPerfect document's functions, whose sizes
// follow the text replaced in them, in WordPerfectFunctions.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex {

enum class ManuscriptKind {
  WordPerfect,  // a WordPerfect 5.x document
  Word,         // an MS Word 5.x document: its codes are collected, never replaced
  PcWrite,      // a PC-Write file: plain bytes in the DOS character set
  AmiPro,       // an Ami Pro file: plain bytes in the Windows character set
  // Told by the file's content, whatever word processor is chosen (PackageManuscript.h):
  OpenDocument,   // an OpenDocument text (.odt)
  OfficeOpenXml,  // a Word document in Office Open XML (.docx)
};

// Whether the kind is a ZIP package of XML parts.
inline bool isPackageKind(ManuscriptKind kind) {
  return kind == ManuscriptKind::OpenDocument || kind == ManuscriptKind::OfficeOpenXml;
}

// The kind of manuscript the chosen word processor (a WordProcessorType) writes. A value that
// names no word processor reads the manuscript as plain bytes, as for Ami Pro.
ManuscriptKind manuscriptKindOf(std::uint8_t wordProcessor);

// How many bytes from the start of a file the two functions below look at.
inline constexpr std::size_t kManuscriptHeadSize = 18;

// nullopt when head (the first kManuscriptHeadSize bytes of the file, fewer when it is shorter)
// carries the kind's signature; otherwise the message that refuses the file: "This is not a
// WordPerfect 5.x manuscript" or "This is not an MS Word 5.x manuscript".
std::optional<std::string_view> signatureRefusal(ManuscriptKind kind, std::string_view head);

// The part of a manuscript whose codes count: a WordPerfect document from the start of its
// document area (the offset stored at byte 4) to its end, a Word document from byte 128 for as
// many bytes as byte 14 says, a plain file whole. start is never past the end of the file.
struct ManuscriptRegion {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};
ManuscriptRegion scanRegion(ManuscriptKind kind, std::string_view head, std::uint64_t fileSize);

// Whether a new version with citations in place of the codes is offered (not for Word).
inline bool replacesCodes(ManuscriptKind kind) { return kind != ManuscriptKind::Word; }

}  // namespace quorvex
