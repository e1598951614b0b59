// One bibliographic reference: ten text fields named by the letters of "TAJVGYCEPK" plus the
// number text N, held in Windows-1252.
//
// The record is kept as its fixed 2179-byte image, the form in which the clipboard carries a
// reference: every field is a NUL-terminated string at a fixed offset, and fourteen reserved areas
// travel with the image unchanged. A field is never longer than its capacity minus one, whatever
// is put into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvex {

// The stored fields in index order: the order of a stored record's length table and texts.
inline constexpr std::string_view fieldLetters = "TAJVGYCEPK";

struct FieldInfo {
  char letter;
  std::size_t offset;      // in the record image
  std::size_t capacity;    // bytes, the NUL included
  std::string_view name;   // for messages: "title", "authors", ...
  std::string_view label;  // the editor's label: "&Title:", ...
};

// Offsets and sizes of the record image. Areas not named here are reserved.
namespace record_layout {
inline constexpr std::size_t kBlockSize = 2179;
inline constexpr std::size_t kTitle = 225, kTitleSize = 223;
inline constexpr std::size_t kAuthors = 594, kAuthorsSize = 145;
inline constexpr std::size_t kJournal = 885, kJournalSize = 146;
inline constexpr std::size_t kPages = 1031, kPagesSize = 14;
inline constexpr std::size_t kVolume = 1045, kVolumeSize = 14;
inline constexpr std::size_t kEditor = 1059, kEditorSize = 70;
inline constexpr std::size_t kPublisher = 1273, kPublisherSize = 144;
inline constexpr std::size_t kCitationType = 1417, kCitationTypeSize = 2;
inline constexpr std::size_t kNumberText = 1419, kNumberTextSize = 7;
inline constexpr std::size_t kYear = 1426, kYearSize = 5;
inline constexpr std::size_t kKeywords = 1807, kKeywordsSize = 372;

struct Area {
  std::size_t offset;
  std::size_t size;
};
// The fourteen reserved areas, in image order.
inline constexpr std::array<Area, 14> kReserved = {{{0, 71},
                                                    {71, 77},
                                                    {148, 77},
                                                    {448, 69},
                                                    {517, 77},
                                                    {739, 69},
                                                    {808, 77},
                                                    {1129, 67},
                                                    {1196, 77},
                                                    {1431, 68},
                                                    {1499, 77},
                                                    {1576, 77},
                                                    {1653, 77},
                                                    {1730, 77}}};
}  // namespace record_layout

// The ten stored fields in index order, then N.
inline constexpr std::array<FieldInfo, 11> kFields = {{
    {'T', record_layout::kTitle, record_layout::kTitleSize, "title", "&Title:"},
    {'A', record_layout::kAuthors, record_layout::kAuthorsSize, "authors", "&Authors:"},
    {'J', record_layout::kJournal, record_layout::kJournalSize, "journal", "&Journal:"},
    {'V', record_layout::kVolume, record_layout::kVolumeSize, "volume", "&Volume:"},
    {'G', record_layout::kPages, record_layout::kPagesSize, "pages", "&Pages:"},
    {'Y', record_layout::kYear, record_layout::kYearSize, "year", "&Year:"},
    {'C', record_layout::kCitationType, record_layout::kCitationTypeSize, "citation type",
     "C&itation type:"},
    {'E', record_layout::kEditor, record_layout::kEditorSize, "editor", "&Editor:"},
    {'P', record_layout::kPublisher, record_layout::kPublisherSize, "publisher", "P&ublisher:"},
    {'K', record_layout::kKeywords, record_layout::kKeywordsSize, "keywords", "&Keywords:"},
    {'N', record_layout::kNumberText, record_layout::kNumberTextSize, "number", ""},
}};

// The field of a letter (T A J V G Y C E P K or N, upper case); null for any other letter.
const FieldInfo* fieldInfo(char letter);

// A field's storage inside a record: room for capacity - 1 characters and the NUL.
struct FieldSlot {
  char* data = nullptr;
  std::size_t capacity = 0;
};

class ReferenceRecord {
 public:
  static constexpr std::size_t kBlockSize = record_layout::kBlockSize;
  using Block = std::array<std::uint8_t, kBlockSize>;

  ReferenceRecord() { block_.fill(0); }

  // The storage of the field named by an upper-case letter; empty for an unknown letter.
  FieldSlot referenceField(char letter);
  // The same for a field of kFields, found without looking its letter up.
  FieldSlot fieldSlot(const FieldInfo& info) {
    return {reinterpret_cast<char*>(block_.data() + info.offset), info.capacity};
  }

  // The field's text up to its NUL; empty for an unknown letter.
  std::string_view text(char letter) const;

  // Puts a text into a field. False, with the field unchanged, when the letter is unknown, the
  // text holds a NUL, or it is longer than the field's capacity minus one.
  bool setText(char letter, std::string_view text);

  // Empties the ten stored fields and the fourteen reserved areas; the number text stays.
  void clearReference();

  // Equal when the ten stored fields are equal byte for byte, the citation type compared by its
  // first letter. The number text and the reserved areas do not count.
  bool operator==(const ReferenceRecord& other) const;

  // The 2179-byte image.
  const Block& recordBlock() const { return block_; }
  // Takes an image as it stands, except that an area without any NUL gets one in its last byte,
  // so that no field can be read past its capacity.
  void setRecordBlock(std::span<const std::uint8_t, kBlockSize> image);

 private:
  Block block_;
};

}  // namespace quorvex
