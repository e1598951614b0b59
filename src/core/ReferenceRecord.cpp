/*
 * Gives access by letter to the text fields inside a record's fixed image. fieldInfo() turns a
 * letter into an offset and a capacity, and the other methods work on the bytes found there.
 * setText() and setRecordBlock() leave a NUL within each field they write. Bytes behind that NUL
 * are leftovers without meaning, so records are compared by their texts and not by their images.
 */
#include "core/ReferenceRecord.h"

#include <cstring>

namespace quorvex {

const FieldInfo* fieldInfo(char letter) {
  // Every read and every citation asks for fields by letter, so the letters index a table.
  static constexpr auto kByLetter = [] {
    std::array<std::int8_t, 128> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      index[static_cast<unsigned char>(kFields[i].letter)] = static_cast<std::int8_t>(i);
    }
    return index;
  }();
  // As unsigned, a character above 127 becomes a large index that the size check turns away, never
  // a negative one.
  const auto c = static_cast<unsigned char>(letter);
  if (c >= kByLetter.size() || kByLetter[c] < 0) return nullptr;
  return &kFields[static_cast<std::size_t>(kByLetter[c])];
}

FieldSlot ReferenceRecord::referenceField(char letter) {
  const FieldInfo* info = fieldInfo(letter);
  if (!info) return {};
  return {reinterpret_cast<char*>(block_.data() + info->offset), info->capacity};
}

std::string_view ReferenceRecord::text(char letter) const {
  const FieldInfo* info = fieldInfo(letter);
  if (!info) return {};
  const char* start = reinterpret_cast<const char*>(block_.data() + info->offset);
  return {start, ::strnlen(start, info->capacity - 1)};
}

bool ReferenceRecord::setText(char letter, std::string_view text) {
  const FieldInfo* info = fieldInfo(letter);
  // A text that is too long is refused, not cut: the year has capacity 5, so 2024 fits and five
  // characters do not.
  if (!info || text.size() >= info->capacity || text.find('\0') != std::string_view::npos) {
    return false;
  }
  if (!text.empty()) std::memcpy(block_.data() + info->offset, text.data(), text.size());
  block_[info->offset + text.size()] = 0;
  return true;
}

void ReferenceRecord::clearReference() {
  for (const FieldInfo& info : kFields) {
    // A NUL in the first byte is enough to empty a field; the bytes after it stay in the image.
    if (info.letter != 'N') block_[info.offset] = 0;
  }
  for (const record_layout::Area& area : record_layout::kReserved) block_[area.offset] = 0;
}

bool ReferenceRecord::operator==(const ReferenceRecord& other) const {
  for (char letter : fieldLetters) {
    if (letter == 'C') {
      if (text('C').substr(0, 1) != other.text('C').substr(0, 1)) return false;
    } else if (text(letter) != other.text(letter)) {
      return false;
    }
  }
  return true;
}

void ReferenceRecord::setRecordBlock(std::span<const std::uint8_t, kBlockSize> image) {
  std::memcpy(block_.data(), image.data(), kBlockSize);
  auto terminate = [this](std::size_t offset, std::size_t size) {
    // Only the last byte is given up: a year area filled with five digits keeps the first four.
    if (!std::memchr(block_.data() + offset, 0, size)) block_[offset + size - 1] = 0;
  };
  for (const FieldInfo& info : kFields) terminate(info.offset, info.capacity);
  for (const record_layout::Area& area : record_layout::kReserved)
    terminate(area.offset, area.size);
}

}  // namespace quorvex
