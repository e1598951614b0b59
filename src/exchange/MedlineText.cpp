#include "exchange/MedlineText.h"

#include <array>
#include <cstring>

#include "core/CodePage.h"

namespace quorvex {
namespace {

// The letters U+0100-U+017F without their marks (those Windows-1252 has are taken before).
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

constexpr std::array<std::string_view, 25> kGreek = {
    "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",  "Theta", "Iota",
    "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",   "Rho",   "Sigma",
    "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega"};

// The lower-case name of a Greek letter (index as in kGreek).
std::string lowerName(std::string_view name) {
  std::string out(name);
  out[0] = static_cast<char>(out[0] + ('a' - 'A'));
  return out;
}

// What stands for a character Windows-1252 lacks, in Windows-1252.
std::string replacementOf(char32_t cp) {
  if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0x300 && cp <= 0x36F)) return {};
  if (cp >= 0x100 && cp <= 0x17F) return std::string(1, kLatinExtendedA[cp - 0x100]);
  switch (cp) {
    case 0x218: return "S";
    case 0x219: return "s";
    case 0x21A: return "T";
    case 0x21B: return "t";
    case 0x3BC: return "\xB5";  // μ: the micro sign
    case 0x3D1: return "theta";
    case 0x3D5: return "phi";
    case 0x3D6: return "pi";
    case 0x3F0: return "kappa";
    case 0x3F5: return "epsilon";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2015:
    case 0x2043:
    case 0x2212: return "-";
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return " ";
    case 0x2032: return "'";
    case 0x2033: return "\"";
    case 0x2044:
    case 0x2215: return "/";
    case 0x2217: return "*";
    case 0x2219: return "\xB7";
    case 0x223C:
    case 0x2248: return "~";
    case 0x2264: return "<=";
    case 0x2265: return ">=";
    case 0x2190: return "<-";
    case 0x2192: return "->";
    case 0x2194: return "<->";
    case 0xFEFF: return {};
    default: break;
  }
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return std::string(kGreek[cp - 0x391]);
  if (cp >= 0x3B1 && cp <= 0x3C9) return lowerName(kGreek[cp - 0x3B1]);
  if (cp >= 0x2000 && cp <= 0x200A) return " ";
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x2064)) {
    return {};
  }
  return "?";
}

// The length of the well-formed UTF-8 sequence at the start of bytes and its code point; 0 when
// it is not one.
std::size_t decodeUtf8(std::string_view bytes, char32_t& cp) {
  auto c = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  char32_t least;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
    least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    auto cc = static_cast<unsigned char>(bytes[k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool isAscii(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

}  // namespace

void LineSplitter::append(std::string_view part) {
  if (part.empty()) return;
  if (pendingCarriageReturn_) {
    // The CR was not followed by a line feed: it is part of the line.
    pendingCarriageReturn_ = false;
    if (line_.size() < kLongestLine) line_.push_back('\r');
  }
  if (part.back() == '\r') {
    pendingCarriageReturn_ = true;
    part.remove_suffix(1);
  }
  if (line_.size() < kLongestLine) {
    line_.append(part.substr(0, kLongestLine - line_.size()));
  }
}

bool LineSplitter::next(std::string_view& line) {
  if (rest_.empty()) return false;
  const void* found = std::memchr(rest_.data(), '\n', rest_.size());
  if (!found) {
    append(rest_);
    position_ += rest_.size();
    rest_ = {};
    return false;
  }
  const auto n = static_cast<std::size_t>(static_cast<const char*>(found) - rest_.data());
  position_ += n + 1;
  if (line_.empty() && !pendingCarriageReturn_) {
    // The whole line lies in this piece: handed on where it is.
    line = rest_.substr(0, std::min(n, kLongestLine));
    if (n > 0 && n <= kLongestLine && rest_[n - 1] == '\r') line.remove_suffix(1);
  } else {
    append(rest_.substr(0, n));
    pendingCarriageReturn_ = false;
    held_ = std::move(line_);
    line_.clear();
    line = held_;
  }
  rest_.remove_prefix(n + 1);
  return true;
}

bool LineSplitter::finish(std::string_view& line) {
  if (pendingCarriageReturn_) {
    pendingCarriageReturn_ = false;
    if (line_.size() < kLongestLine) line_.push_back('\r');
  }
  if (line_.empty()) return false;
  held_ = std::move(line_);
  line_.clear();
  line = held_;
  return true;
}

bool appendUtf8AsAnsi(std::string_view utf8, std::string& out) {
  const std::size_t start = out.size();
  while (!utf8.empty()) {
    // A run of ASCII goes over as it is.
    std::size_t ascii = 0;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    out.append(utf8.substr(0, ascii));
    utf8.remove_prefix(ascii);
    if (utf8.empty()) break;
    char32_t cp;
    std::size_t length = decodeUtf8(utf8, cp);
    if (length == 0) {
      out.resize(start);
      return false;
    }
    utf8.remove_prefix(length);
    if (auto ansi = unicodeToAnsi(cp); ansi && !(cp >= 0x80 && cp <= 0x9F)) {
      out.push_back(static_cast<char>(*ansi));
    } else {
      out += replacementOf(cp);
    }
  }
  return true;
}

std::string_view MedlineDecoder::toAnsi(std::string_view line, std::string& scratch) {
  if (isAscii(line)) return line;
  scratch.clear();
  if (encoding_ == MedlineEncoding::Utf8 && appendUtf8AsAnsi(line, scratch)) return scratch;
  encoding_ = MedlineEncoding::CodePage437;
  scratch.assign(line);
  oemToAnsiInPlace(scratch.data(), scratch.size());
  return scratch;
}

}  // namespace quorvex
