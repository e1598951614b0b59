#include "output/ManuscriptKind.h"

#include <algorithm>

#include "format/WordProcessorProfile.h"

namespace quorvex {
namespace {

constexpr std::string_view kWordPerfectSignature = "\xFF\x57\x50\x43";
// Word's signature is 31 BE 00 00 00 AB, but only the bytes before its first zero are compared
// (and that zero itself).
constexpr std::string_view kWordSignature{"\x31\xBE\x00", 3};

constexpr std::size_t kDocumentAreaOffset = 4;  // WordPerfect: 32 bits, little-endian
constexpr std::uint64_t kWordTextStart = 128;
constexpr std::size_t kWordTextLength = 14;  // Word: 32 bits, little-endian

// The 32-bit little-endian number at `at`; nullopt when the head is too short to hold it.
std::optional<std::uint32_t> number32(std::string_view head, std::size_t at) {
  if (head.size() < at + 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(head[at + i]);
  return value;
}

}  // namespace

ManuscriptKind manuscriptKindOf(std::uint8_t wordProcessor) {
  switch (wordProcessor) {
    case WP_WORDPERFECT: return ManuscriptKind::WordPerfect;
    case WP_WORD: return ManuscriptKind::Word;
    case WP_PCWRITE: return ManuscriptKind::PcWrite;
    default: return ManuscriptKind::AmiPro;
  }
}

std::optional<std::string_view> signatureRefusal(ManuscriptKind kind, std::string_view head) {
  switch (kind) {
    case ManuscriptKind::WordPerfect:
      if (head.starts_with(kWordPerfectSignature)) return std::nullopt;
      return "This is not a WordPerfect 5.x manuscript";
    case ManuscriptKind::Word:
      if (head.starts_with(kWordSignature)) return std::nullopt;
      return "This is not an MS Word 5.x manuscript";
    case ManuscriptKind::PcWrite:
    case ManuscriptKind::AmiPro:
    case ManuscriptKind::OpenDocument:
    case ManuscriptKind::OfficeOpenXml: break;
  }
  return std::nullopt;
}

ManuscriptRegion scanRegion(ManuscriptKind kind, std::string_view head, std::uint64_t fileSize) {
  ManuscriptRegion region;
  switch (kind) {
    case ManuscriptKind::WordPerfect:
      // A document too short to say where its text starts has none.
      region.start = number32(head, kDocumentAreaOffset).value_or(fileSize);
      region.start = std::min(region.start, fileSize);
      region.length = fileSize - region.start;
      break;
    case ManuscriptKind::Word:
      region.start = std::min(kWordTextStart, fileSize);
      region.length = number32(head, kWordTextLength).value_or(0);
      break;
    case ManuscriptKind::PcWrite:
    case ManuscriptKind::AmiPro:
    case ManuscriptKind::OpenDocument:
    case ManuscriptKind::OfficeOpenXml: region.length = fileSize; break;
  }
  return region;
}

}  // namespace quorvex
