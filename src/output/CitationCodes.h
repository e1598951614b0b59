// Citation codes in a manuscript, and the chunks in which a manuscript is read.
//
// A citation code is a left brace, Q or q, a number sign, a reference number and a right brace,
// at most 20 characters in all: {Q#12}, {q# 12}. Its number is the number at the start of the
// text between the sign and the right brace (blanks skipped, an optional sign, then digits), of
// which the low 16 bits name the reference; 0, or a number beyond the database's count, makes
// the code invalid. A left brace, Q and number sign with no right brace within those 20
// characters is no code at all: it is text like any other.
//
// Both passes over a manuscript, collecting the codes and replacing them, read it in chunks of
// 512 bytes. A full chunk with a left brace among its last 19 bytes and no right brace after it
// is cut short before that brace, and the next chunk starts with it; so a code is never split
// between two chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace quorvex {

inline constexpr std::size_t kManuscriptChunk = 512;
inline constexpr std::size_t kLongestCode = 20;

struct CitationCode {
  std::size_t length = 0;    // in bytes, both braces included
  std::uint16_t number = 0;  // the low 16 bits of the number written
};

// The code that text begins with; nullopt when it does not begin with one.
std::optional<CitationCode> citationCodeAt(std::string_view text);

// The position of the first code in text at or after `from`, with the code in `code`; npos
// when there is none.
std::size_t findCitationCode(std::string_view text, std::size_t from, CitationCode& code);

// How many bytes of a chunk just read are taken: all of them, or, in a full chunk, those before
// a left brace among the last 19 bytes that has no right brace after it.
std::size_t chunkTaken(std::string_view chunk);

// Reads a file from a position on in chunks, with the rule above. Reads go to the file in large
// blocks; the chunks are cut from them.
class ManuscriptChunks {
 public:
  struct Chunk {
    std::string_view bytes;  // the bytes taken; valid until the next call
    bool full = false;       // whether the whole 512 bytes were read (the file goes on)
  };

  // Starts at `start`; file must outlive the reader.
  ManuscriptChunks(File& file, std::uint64_t start);

  // The next chunk; after the end of the file, an empty one that is not full. A read error ends
  // the file early, and failed() tells.
  Chunk next();
  bool failed() const { return failed_; }

 private:
  bool fill();

  File& file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the next byte not yet taken
  std::size_t end_ = 0;    // the end of what was read
  bool atEnd_ = false;
  bool failed_ = false;
};

}  // namespace quorvex
