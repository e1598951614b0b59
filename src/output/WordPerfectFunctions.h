// The variable-length functions of a WordPerfect 5.x document area, and replacing text among
// them.
//
// A variable-length function is a function code from 0xD0 up, a subfunction byte, a 16-bit
// little-endian size, the function's data, and then the size, the subfunction and the code once
// more; the size counts every byte after the first size field. Footnotes, endnotes, headers,
// footers and comments keep their text in such data. When text there changes length, both size
// fields must change with it, or a reader loses its way in the rest of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

struct WordPerfectFunction {
  std::size_t begin = 0;    // the function code
  std::size_t trailer = 0;  // the second size field; the data lies between begin + 4 and here
  std::size_t end() const { return trailer + 4; }
};

// The variable-length functions of a document area, nested ones included, in the order they
// begin. A function counts only when its closing size, subfunction and code stand exactly where
// its opening size says, and when it lies wholly outside every other one or wholly within its
// data.
std::vector<WordPerfectFunction> variableLengthFunctions(std::string_view area);

// One piece of an area replaced by text; pieces are given in order and do not overlap.
struct TextReplacement {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string text;
};

// The area with the pieces replaced, and the sizes of the functions around them put right. A
// piece that overlaps a function's own fields (code, subfunction, size) is left as it was, and
// so are the pieces inside a function that would grow past the largest size; `kept` says which
// pieces were replaced.
std::string replaceInWordPerfectArea(std::string_view area,
                                     const std::vector<TextReplacement>& pieces,
                                     std::vector<bool>* kept = nullptr);

}  // namespace quorvex
