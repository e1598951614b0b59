#include "output/WordPerfectFunctions.h"

#include <algorithm>

namespace quorvex {
namespace {

constexpr unsigned char kFirstVariableLength = 0xD0;
constexpr std::size_t kFields =
    4;  // code, subfunction and size; at the end size, subfunction, code
constexpr std::size_t kLargestSize = 0xFFFF;

std::size_t size16(std::string_view area, std::size_t at) {
  return static_cast<unsigned char>(area[at]) | static_cast<unsigned char>(area[at + 1]) << 8;
}

bool overlaps(std::size_t at, std::size_t length, std::size_t fields) {
  return at < fields + kFields && fields < at + std::max<std::size_t>(length, 1);
}

}  // namespace

std::vector<WordPerfectFunction> variableLengthFunctions(std::string_view area) {
  std::vector<WordPerfectFunction> found;
  for (std::size_t p = 0; p + 2 * kFields <= area.size(); ++p) {
    const auto code = static_cast<unsigned char>(area[p]);
    if (code < kFirstVariableLength) continue;
    const std::size_t size = size16(area, p + 2);
    const std::size_t trailer = p + size;
    if (size < kFields || trailer + kFields > area.size()) continue;
    if (size16(area, trailer) != size || area[trailer + 2] != area[p + 1] ||
        static_cast<unsigned char>(area[trailer + 3]) != code) {
      continue;
    }
    found.push_back({p, trailer});
  }

  // Functions lie one after the other or one within another's data. Two that cross each other
  // (bytes that would be fields of both) are no document's structure: neither counts.
  std::vector<bool> crossed(found.size(), false);
  std::vector<std::size_t> open;  // the functions around the position, outermost first
  for (std::size_t i = 0; i < found.size(); ++i) {
    const WordPerfectFunction& f = found[i];
    while (!open.empty() && found[open.back()].end() <= f.begin) open.pop_back();
    for (std::size_t k = open.size(); k-- > 0;) {
      const WordPerfectFunction& around = found[open[k]];
      if (f.begin >= around.begin + kFields && f.end() <= around.trailer) break;
      crossed[open[k]] = crossed[i] = true;
    }
    open.push_back(i);
  }
  std::vector<WordPerfectFunction> functions;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!crossed[i]) functions.push_back(found[i]);
  }
  return functions;
}

std::string replaceInWordPerfectArea(std::string_view area,
                                     const std::vector<TextReplacement>& pieces,
                                     std::vector<bool>* kept) {
  const std::vector<WordPerfectFunction> functions = variableLengthFunctions(area);
  // The functions' own fields, in order; a piece may only lie between them.
  std::vector<std::size_t> fields;
  for (const WordPerfectFunction& f : functions) {
    fields.push_back(f.begin);
    fields.push_back(f.trailer);
  }
  std::sort(fields.begin(), fields.end());
  std::vector<bool> use(pieces.size(), true);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t at = pieces[i].at;
    // The last fields that begin before the piece's end, back to those that may reach into it.
    auto it = std::lower_bound(fields.begin(), fields.end(), at + pieces[i].length);
    while (it != fields.begin() && *(it - 1) + kFields > at) {
      --it;
      if (overlaps(at, pieces[i].length, *it)) use[i] = false;
    }
  }

  // How much longer the pieces in use before `at` make the text (prefix sums over the pieces).
  std::vector<long long> grown(pieces.size() + 1, 0);
  auto recount = [&] {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      grown[i + 1] = grown[i] + (use[i] ? static_cast<long long>(pieces[i].text.size()) -
                                              static_cast<long long>(pieces[i].length)
                                        : 0);
    }
  };
  auto before = [&](std::size_t at) {  // the index of the first piece at or after `at`
    return static_cast<std::size_t>(
        std::lower_bound(pieces.begin(), pieces.end(), at,
                         [](const TextReplacement& piece, std::size_t x) { return piece.at < x; }) -
        pieces.begin());
  };
  auto newSize = [&](const WordPerfectFunction& f) {
    return static_cast<long long>(f.trailer - f.begin) + grown[before(f.trailer)] -
           grown[before(f.begin + kFields)];
  };
  // A function that would outgrow its size field keeps its text; that can only shrink the
  // functions around it, so a few rounds settle it.
  for (bool changed = true; changed;) {
    changed = false;
    recount();
    for (const WordPerfectFunction& f : functions) {
      if (newSize(f) <= static_cast<long long>(kLargestSize)) continue;
      for (std::size_t i = before(f.begin + kFields); i < before(f.trailer); ++i) {
        changed = changed || use[i];
        use[i] = false;
      }
    }
  }

  std::string out;
  out.reserve(area.size() + static_cast<std::size_t>(std::max(0LL, grown.back())));
  std::size_t copied = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!use[i]) continue;
    out.append(area, copied, pieces[i].at - copied);
    out += pieces[i].text;
    copied = pieces[i].at + pieces[i].length;
  }
  out.append(area, copied);

  for (const WordPerfectFunction& f : functions) {
    const long long size = newSize(f);
    if (size == static_cast<long long>(f.trailer - f.begin)) continue;
    for (std::size_t field : {f.begin + 2, f.trailer}) {
      const auto at =
          static_cast<std::size_t>(static_cast<long long>(field) + grown[before(field)]);
      out[at] = static_cast<char>(size & 0xFF);
      out[at + 1] = static_cast<char>(size >> 8);
    }
  }
  if (kept) *kept = use;
  return out;
}

}  // namespace quorvex
