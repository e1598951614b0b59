/*
 * Writes a bibliography as a new Word, OpenDocument, RTF or HTML document. Text arrives as
 * paragraphs of runs; each byte or character goes through an escape table built for the format,
 * and the markup collects in out_. start() writes the head and the title once, and toggles only
 * change the wanted attributes until text opens a run with them. RTF and HTML go to the file in
 * blocks as they grow, while Word and OpenDocument text stays in memory until finish() packs it
 * with its styles and properties into a zip package.
 */
#include "output/DocumentFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/CodePage.h"
#include "output/ZipPackage.h"

namespace quorvex {
namespace {

// One bit per attribute, at the position of its AttributeKind, which is also how toggleAttribute()
// flips it. odfTextStyles() defines styles for the values 1 to 31 only, so the five kinds have to
// take the positions 0 to 4.
constexpr unsigned kBold = 1u << ATTR_BOLD, kItalic = 1u << ATTR_ITALIC,
                   kUnderline = 1u << ATTR_UNDERLINE, kSuperscript = 1u << ATTR_SUPERSCRIPT,
                   kSubscript = 1u << ATTR_SUBSCRIPT;

// Written to the file in blocks of about this (an RTF file, an HTML page).
constexpr std::size_t kFlushAt = 32 * 1024;

// The next character of UTF-8 text at `at`, which moves past it; U+FFFD for a byte that starts
// no valid character (an overlong form, a surrogate, a cut sequence), which moves past one byte.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // The lead byte gives the length. Continuation bytes (80 to BF) and C0 and C1, which could only
  // start overlong forms, get 0.
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // F5 to FF fail the test for four bytes but pass the one for three, so they are ruled out here.
  if (lead > 0xF4) length = 0;
  if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for two, three or four bytes.
  // E2 82 AC starts as 2, becomes 82 with the second byte and 20AC, the euro sign, with the third.
  char32_t c = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(at + static_cast<std::size_t>(k));
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    c = c << 6 | (next & 0x3F);
  }
  // The smallest value that needs this length; anything below it is an overlong form. E0 80 80
  // decodes to 0, under 800, so it is refused, and as only one byte is passed over it ends up as
  // three U+FFFD.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return 0xFFFD;
  }
  at += static_cast<std::size_t>(length);
  return c;
}

// Characters no document can hold: the C0 controls but the tab, DEL, the C1 controls, and the
// two non-characters XML refuses.
bool leftOut(char32_t c) {
  return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

// What each Windows-1252 byte becomes in one kind of text: as it is, a replacement (an entity, a
// control word, UTF-8), a blank whose form depends on what came before, or nothing.
struct Escapes {
  enum Kind : std::uint8_t { Copy, Replace, Blank, Drop };
  std::array<Kind, 256> kind{};
  std::array<std::string, 256> text;
  // A blank after a blank or at a paragraph's start; empty when blanks are copied.
  std::string hardBlank;
};

// escapesFor() uses these values as indexes, so their order must be that of its array. Metadata is
// for titles in document properties and in the HTML head, where no markup is possible and a tab
// becomes a blank.
enum class Markup { Word, OpenDocument, Rtf, Html, Metadata };

std::string rtfCharacter(char32_t c) {
  // RTF's \u takes a signed 16-bit number; a character beyond 16 bits goes as its two
  // surrogates. The fallback after it is the Windows-1252 byte, for readers without \u.
  auto unit = [](std::uint32_t u) {
    return "\\u" + std::to_string(u > 32767 ? static_cast<int>(u) - 65536 : static_cast<int>(u));
  };
  if (c > 0xFFFF) {
    const std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
    return unit(0xD800 + (v >> 10)) + "?" + unit(0xDC00 + (v & 0x3FF)) + "?";
  }
  std::string out = unit(static_cast<std::uint32_t>(c));
  if (std::optional<unsigned char> ansi = unicodeToAnsi(c)) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[*ansi >> 4];
    out += kHex[*ansi & 15];
  } else {
    out += '?';
  }
  return out;
}

// Builds the table by turning each of the 256 bytes into its Unicode character and choosing by
// that character, so the rules below speak of characters while lookups go by byte. Word and
// Metadata leave hardBlank empty, which makes their blanks plain copies.
Escapes makeEscapes(Markup markup) {
  Escapes e;
  const bool xml = markup != Markup::Rtf;
  if (markup == Markup::OpenDocument) e.hardBlank = "<text:s/>";
  if (markup == Markup::Html) e.hardBlank = "&#160;";
  // LibreOffice reads blanks that follow one another in RTF text as narrow spaces around
  // blanks; a group of its own keeps each one a blank.
  if (markup == Markup::Rtf) e.hardBlank = "{ }";
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = ansiToUtf8(std::string(1, static_cast<char>(b)));
    std::size_t at = 0;
    const char32_t c = nextCharacter(utf8, at);
    auto replace = [&](std::string text) {
      e.kind[b] = Escapes::Replace;
      e.text[b] = std::move(text);
    };
    // The character is tested, not the byte: byte 80 is the euro sign in Windows-1252 and stays,
    // although U+0080 would go. Line feeds and carriage returns are dropped as well, without
    // leaving a blank.
    if (leftOut(c)) {
      e.kind[b] = Escapes::Drop;
    } else if (c == '\t') {
      switch (markup) {
        // Closes the text element, since a tab is an element beside it, and opens a new one. This
        // relies on the text being inside an open w:t, as openRun() and the title's markup
        // provide.
        case Markup::Word: replace("</w:t><w:tab/><w:t xml:space=\"preserve\">"); break;
        case Markup::OpenDocument: replace("<text:tab/>"); break;
        case Markup::Rtf: replace("\\tab "); break;
        // HTML treats a tab as white space and merges it with its neighbours, so it follows the
        // rule for blanks.
        case Markup::Html: e.kind[b] = Escapes::Blank; break;
        case Markup::Metadata: replace(" "); break;
      }
    } else if (c == ' ') {
      e.kind[b] = e.hardBlank.empty() ? Escapes::Copy : Escapes::Blank;
    } else if (xml && c == '&') {
      replace("&amp;");
    } else if (xml && c == '<') {
      replace("&lt;");
    } else if (xml && c == '>') {
      replace("&gt;");
    } else if (!xml && (c == '\\' || c == '{' || c == '}')) {
      // These three characters are RTF syntax; unescaped, a brace in a reference would open or
      // close a group and upset the rest of the file.
      replace(std::string("\\") + static_cast<char>(c));
    } else if (c >= 0x80) {
      // The XML parts and the HTML page declare UTF-8, so the character goes in as it is. RTF is
      // kept to ASCII and takes the numeric form.
      replace(xml ? utf8 : rtfCharacter(c));
    } else {
      e.kind[b] = Escapes::Copy;
    }
  }
  return e;
}

const Escapes& escapesFor(Markup markup) {
  // Built once, on first use, and shared by all documents. The entries must stand in the order of
  // Markup.
  static const std::array<Escapes, 5> all = {
      makeEscapes(Markup::Word), makeEscapes(Markup::OpenDocument), makeEscapes(Markup::Rtf),
      makeEscapes(Markup::Html), makeEscapes(Markup::Metadata)};
  return all[static_cast<std::size_t>(markup)];
}

Markup markupOf(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Docx: return Markup::Word;
    case DocumentFormat::Odt: return Markup::OpenDocument;
    case DocumentFormat::Rtf: return Markup::Rtf;
    case DocumentFormat::Html: break;
  }
  return Markup::Html;
}

// Appends Windows-1252 text through the escapes; lastWasBlank carries across calls.
void appendEscaped(std::string& out, std::string_view ansi, const Escapes& e, bool& lastWasBlank) {
  // Copies stretches of unchanged bytes in one go and looks at the others singly. In HTML, "a",
  // two blanks and "b" become "a &#160;b": the first blank is plain, and the second would be lost
  // if it were plain too.
  std::size_t i = 0;
  const std::size_t n = ansi.size();
  while (i < n) {
    std::size_t plain = i;
    while (plain < n && e.kind[static_cast<unsigned char>(ansi[plain])] == Escapes::Copy) ++plain;
    if (plain > i) {
      out.append(ansi.data() + i, plain - i);
      // Matters only where blanks are copied. In the other tables a blank is never part of a
      // copied stretch, so this gives false.
      lastWasBlank = ansi[plain - 1] == ' ';
      i = plain;
      if (i == n) break;
    }
    const unsigned char b = static_cast<unsigned char>(ansi[i++]);
    switch (e.kind[b]) {
      case Escapes::Replace:
        out += e.text[b];
        lastWasBlank = false;
        break;
      case Escapes::Blank:
        if (lastWasBlank) {
          out += e.hardBlank;
        } else {
          out += ' ';
        }
        lastWasBlank = true;
        break;
      // A dropped byte leaves lastWasBlank alone, so blanks on either side of it still count as
      // neighbours.
      default: break;
    }
  }
}

std::string escapedMetadata(std::string_view ansi) {
  std::string out;
  bool blank = false;
  appendEscaped(out, ansi, escapesFor(Markup::Metadata), blank);
  return out;
}

// A length of twips in points, as ODF and CSS write it ("36pt", "3.6pt"): to a tenth of a
// point, which a style's indent always is.
std::string points(int twips) {
  // A point is 20 twips, so two twips make a tenth: 72 gives 36 tenths and "3.6pt", 720 gives 360
  // and "36pt". The fraction is left out when it is zero.
  const int tenths = twips / 2;
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10) out += "." + std::to_string(tenths % 10);
  return out + "pt";
}

// ---- Word (WordprocessingML) ----

constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string wordRunProperties(unsigned bits) {
  if (!bits) return {};
  // In the order of the schema.
  std::string out = "<w:rPr>";
  if (bits & kBold) out += "<w:b/><w:bCs/>";
  if (bits & kItalic) out += "<w:i/><w:iCs/>";
  if (bits & kUnderline) out += "<w:u w:val=\"single\"/>";
  // Text can't be raised and lowered at once; with both bits set superscript wins. The other
  // formats decide the same way, so a citation looks alike in all of them.
  if (bits & kSuperscript) {
    out += "<w:vertAlign w:val=\"superscript\"/>";
  } else if (bits & kSubscript) {
    out += "<w:vertAlign w:val=\"subscript\"/>";
  }
  return out + "</w:rPr>";
}

std::string wordStyles(int indentTwips) {
  // The same number serves as left indent and as hanging indent, which brings the first line back
  // to the margin and leaves the following lines indented. With 360 twips they stand 18 points in.
  // The font size of 24 is in half-points, the 12 points the other formats use.
  std::string indent = std::to_string(indentTwips);
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<w:styles xmlns:w=\"") +
         std::string(kWordNs) +
         "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" "
         "w:hAnsi=\"Times New Roman\" w:eastAsia=\"Times New Roman\" w:cs=\"Times New Roman\"/>"
         "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault><w:pPrDefault/>"
         "</w:docDefaults>"
         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
         "w:val=\"Normal\"/><w:qFormat/></w:style>"
         "<w:style w:type=\"paragraph\" w:styleId=\"BibliographyTitle\"><w:name "
         "w:val=\"Bibliography Title\"/><w:basedOn w:val=\"Normal\"/><w:next "
         "w:val=\"Bibliography\"/><w:qFormat/><w:pPr><w:spacing w:after=\"240\"/><w:jc "
         "w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:style>"
         "<w:style w:type=\"paragraph\" w:styleId=\"Bibliography\"><w:name "
         "w:val=\"Bibliography\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:ind "
         "w:left=\"" +
         indent + "\" w:hanging=\"" + indent + "\"/></w:pPr></w:style></w:styles>";
}

// Every part that finish() packs for Word must have a type here, by its extension or by an entry
// of its own; a part added there may need an entry too.
constexpr std::string_view kWordContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+"
    "xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";

// Where a reader starts: it finds the main document and the properties through these targets,
// which must match the part names in finish().
constexpr std::string_view kWordPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\"/></Relationships>";

// Links the document to its styles. Without it the paragraphs would name styles that Word can't
// find, and the title and the hanging indent would lose their look.
constexpr std::string_view kWordDocumentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// A part of the document's properties: its head, the title when there is one, its tail.
std::string propertiesWithTitle(std::string_view head, std::string_view title,
                                std::string_view tail) {
  std::string out(head);
  if (!title.empty()) out += "<dc:title>" + escapedMetadata(title) + "</dc:title>";
  return out + std::string(tail);
}

std::string wordCoreProperties(std::string_view title) {
  return propertiesWithTitle(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">",
      title, "</cp:coreProperties>");
}

// ---- OpenDocument ----

constexpr std::string_view kOdfNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " office:version=\"1.2\"";

// The text styles of every mix of attributes, T1 to T31 by their bits.
std::string odfTextStyles() {
  // An OpenDocument span can only name a style, not list attributes, and the styles stand before
  // the text in content.xml. So every mix is defined ahead, used or not. The number in the name is
  // the attribute bits themselves, from which openRun() makes the same name.
  std::string out;
  for (unsigned bits = 1; bits < 32; ++bits) {
    out += "<style:style style:name=\"T" + std::to_string(bits) +
           "\" style:family=\"text\"><style:text-properties";
    if (bits & kBold) {
      out +=
          " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
          "style:font-weight-complex=\"bold\"";
    }
    if (bits & kItalic) {
      out +=
          " fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
          "style:font-style-complex=\"italic\"";
    }
    if (bits & kUnderline) {
      out +=
          " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
          "style:text-underline-color=\"font-color\"";
    }
    if (bits & kSuperscript) {
      out += " style:text-position=\"super 58%\"";
    } else if (bits & kSubscript) {
      out += " style:text-position=\"sub 58%\"";
    }
    out += "/></style:style>";
  }
  return out;
}

std::string odfStyles(int indentTwips) {
  // The first line is pulled back by a negative text indent as large as the margin; the sign is
  // left out at zero to avoid "-0pt". The _20_ in a style name stands for a blank, and start()
  // must write the title's style name in the same form.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
         std::string(kOdfNamespaces) +
         "><office:styles>"
         "<style:default-style style:family=\"paragraph\"><style:text-properties "
         "fo:font-family=\"'Times New Roman'\" style:font-family-generic=\"roman\" "
         "fo:font-size=\"12pt\"/></style:default-style>"
         "<style:style style:name=\"Standard\" style:family=\"paragraph\" "
         "style:class=\"text\"/>"
         "<style:style style:name=\"Bibliography_20_Title\" style:display-name=\"Bibliography "
         "Title\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
         "style:next-style-name=\"Bibliography\"><style:paragraph-properties "
         "fo:text-align=\"center\" fo:margin-bottom=\"12pt\"/><style:text-properties "
         "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
         "style:font-weight-complex=\"bold\"/></style:style>"
         "<style:style style:name=\"Bibliography\" style:family=\"paragraph\" "
         "style:parent-style-name=\"Standard\"><style:paragraph-properties fo:margin-left=\"" +
         points(indentTwips) + "\" fo:text-indent=\"" + (indentTwips ? "-" : "") +
         points(indentTwips) + "\"/></style:style></office:styles></office:document-styles>";
}

// Lists the parts that finish() packs beside the mimetype and the manifest itself. The media type
// of the root entry must be the one in the mimetype part.
constexpr std::string_view kOdfManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

std::string odfMeta(std::string_view title) {
  return propertiesWithTitle(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"><office:meta>"
      "<meta:generator>Quorvex</meta:generator>",
      title, "</office:meta></office:document-meta>");
}

}  // namespace

DocumentFile::DocumentFile(OutputFile& file, DocumentFormat format, const FormatState& state)
    : file_(file), format_(format), state_(state) {}

void DocumentFile::start() {
  // beginPage(), beginLine() and finish() all call this, and whichever comes first writes the
  // head.
  if (started_) return;
  started_ = true;
  // The style's hanging indent counts in units of 72 twips, so 5 gives 360 twips or 18 points; a
  // negative one counts as 0. The value and the title are kept, because finish() needs both again
  // for the styles and properties.
  indentTwips_ = std::max(0, static_cast<int>(state_.currentStyle.hangingIndent())) * 72;
  title_ = std::string(state_.currentLayout.bibliographyTitle());
  switch (format_) {
    case DocumentFormat::Docx:
      out_ =
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"" +
          std::string(kWordNs) + "\"><w:body>";
      break;
    case DocumentFormat::Odt:
      out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content" +
             std::string(kOdfNamespaces) + "><office:automatic-styles>" + odfTextStyles() +
             "</office:automatic-styles><office:body><office:text>";
      break;
    case DocumentFormat::Rtf:
      out_ =
          "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
          "Roman;}}";
      if (!title_.empty()) {
        out_ += "{\\info{\\title ";
        // The title in the info group is no paragraph, so a leading blank may stay plain there; in
        // the body below it starts as true.
        bool blank = false;
        appendEscaped(out_, title_, escapesFor(Markup::Rtf), blank);
        out_ += "}}";
      }
      out_ += "\\f0\\fs24\n";
      break;
    case DocumentFormat::Html:
      // An HTML page must have a title, so a fixed word stands in for an empty one. The heading in
      // the body is left out in that case.
      out_ =
          "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n"
          "<meta name=\"generator\" content=\"Quorvex\"/>\n<title>" +
          (title_.empty() ? std::string("Bibliography") : escapedMetadata(title_)) +
          "</title>\n<style>\n"
          "body { font-family: \"Times New Roman\", serif; font-size: 12pt; }\n"
          "h1 { font-size: 12pt; font-weight: bold; text-align: center; margin-top: 0; "
          "margin-bottom: 12pt; }\n"
          "p { margin-top: 0; margin-bottom: 0; margin-left: " +
          points(indentTwips_) + "; text-indent: " + (indentTwips_ ? "-" : "") +
          points(indentTwips_) + "; }\n</style>\n</head>\n<body>\n";
      break;
  }
  if (title_.empty()) return;
  const Escapes& e = escapesFor(markupOf(format_));
  // As at the start of any paragraph: a leading blank in the title has to be written as a hard one
  // to survive.
  bool blank = true;
  switch (format_) {
    case DocumentFormat::Docx:
      out_ +=
          "<w:p><w:pPr><w:pStyle w:val=\"BibliographyTitle\"/></w:pPr><w:r><w:t "
          "xml:space=\"preserve\">";
      appendEscaped(out_, title_, e, blank);
      out_ += "</w:t></w:r></w:p>";
      break;
    case DocumentFormat::Odt:
      out_ += "<text:p text:style-name=\"Bibliography_20_Title\">";
      appendEscaped(out_, title_, e, blank);
      out_ += "</text:p>";
      break;
    case DocumentFormat::Rtf:
      // The bold is confined to the group, but centring and spacing last until the next \pard,
      // with which beginLine() opens each paragraph.
      out_ += "\\pard\\qc\\sa240{\\b ";
      appendEscaped(out_, title_, e, blank);
      out_ += "}\\par\n";
      break;
    case DocumentFormat::Html:
      out_ += "<h1>";
      appendEscaped(out_, title_, e, blank);
      out_ += "</h1>\n";
      break;
  }
}

void DocumentFile::beginPage(int pageNumber) {
  // The document pages itself: the title opens it once.
  if (pageNumber == 1) start();
}

void DocumentFile::beginLine() {
  if (finished_) return;
  start();
  // A caller may begin a line without ending the last one; closing it here keeps paragraphs from
  // nesting.
  if (inParagraph_) endLine();
  inParagraph_ = true;
  emptyParagraph_ = true;
  // Makes a leading blank a hard one. Attributes start from none in each paragraph, so one left on
  // does not run into the next citation.
  lastWasSpace_ = true;
  on_ = 0;
  switch (format_) {
    case DocumentFormat::Docx:
      out_ += "<w:p><w:pPr><w:pStyle w:val=\"Bibliography\"/></w:pPr>";
      break;
    case DocumentFormat::Odt: out_ += "<text:p text:style-name=\"Bibliography\">"; break;
    case DocumentFormat::Rtf:
      // \fi is the first line's offset from \li, so equal values of opposite sign make the hanging
      // indent: \li360\fi-360. The blank after them ends the control word and is not text.
      if (indentTwips_ > 0) {
        out_ += "\\pard\\li" + std::to_string(indentTwips_) + "\\fi-" +
                std::to_string(indentTwips_) + " ";
      } else {
        out_ += "\\pard ";
      }
      break;
    case DocumentFormat::Html: out_ += "<p>"; break;
  }
}

void DocumentFile::openRun() {
  // Text with the same attributes as the open run simply joins it. As runs open only when text
  // comes, an attribute switched on and off with nothing between leaves no empty markup.
  if (runOpen_ && runBits_ == on_) return;
  closeRun();
  runOpen_ = true;
  // Remembered apart from on_, which may have changed by the time closeRun() has to write the
  // matching end tags.
  runBits_ = on_;
  const unsigned bits = runBits_;
  switch (format_) {
    case DocumentFormat::Docx:
      out_ += "<w:r>";
      out_ += wordRunProperties(bits);
      out_ += "<w:t xml:space=\"preserve\">";
      break;
    case DocumentFormat::Odt:
      // Plain text goes straight into the paragraph here, as in RTF and HTML; only Word needs a
      // run around it.
      if (bits) out_ += "<text:span text:style-name=\"T" + std::to_string(bits) + "\">";
      break;
    case DocumentFormat::Rtf:
      if (!bits) break;
      out_ += '{';
      if (bits & kBold) out_ += "\\b";
      if (bits & kItalic) out_ += "\\i";
      if (bits & kUnderline) out_ += "\\ul";
      if (bits & kSuperscript) {
        out_ += "\\super";
      } else if (bits & kSubscript) {
        out_ += "\\sub";
      }
      // Ends the last control word; without it a text such as "old" after \b would read as the
      // control word \bold.
      out_ += ' ';
      break;
    case DocumentFormat::Html:
      if (bits & kBold) out_ += "<b>";
      if (bits & kItalic) out_ += "<i>";
      if (bits & kUnderline) out_ += "<u>";
      if (bits & kSuperscript) {
        out_ += "<sup>";
      } else if (bits & kSubscript) {
        out_ += "<sub>";
      }
      break;
  }
}

void DocumentFile::closeRun() {
  if (!runOpen_) return;
  runOpen_ = false;
  const unsigned bits = runBits_;
  switch (format_) {
    case DocumentFormat::Docx: out_ += "</w:t></w:r>"; break;
    case DocumentFormat::Odt:
      if (bits) out_ += "</text:span>";
      break;
    case DocumentFormat::Rtf:
      // Closing the group brings back the formatting from before it, so no attribute has to be
      // switched off singly.
      if (bits) out_ += '}';
      break;
    case DocumentFormat::Html:
      // The reverse of the order in openRun(), so that the elements nest properly.
      if (bits & kSuperscript) {
        out_ += "</sup>";
      } else if (bits & kSubscript) {
        out_ += "</sub>";
      }
      if (bits & kUnderline) out_ += "</u>";
      if (bits & kItalic) out_ += "</i>";
      if (bits & kBold) out_ += "</b>";
      break;
  }
}

void DocumentFile::writeRun(std::string_view ansi) {
  // Empty text opens no paragraph and no run, and text after finish() is ignored, as the
  // document's end is already written.
  if (ansi.empty() || finished_) return;
  if (!inParagraph_) beginLine();
  openRun();
  // lastWasSpace_ carries over between runs: a blank that ends one run and another that starts the
  // next are still two in a row, and the second becomes hard.
  appendEscaped(out_, ansi, escapesFor(markupOf(format_)), lastWasSpace_);
  emptyParagraph_ = false;
}

void DocumentFile::writeUnicodeRun(std::string_view utf8) {
  if (utf8.empty() || finished_) return;
  if (!inParagraph_) beginLine();
  openRun();
  const Escapes& e = escapesFor(markupOf(format_));
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t from = at;
    const char32_t c = nextCharacter(utf8, at);
    // Below 80 a character and its Windows-1252 byte are the same, so the byte table serves for
    // markup characters, blanks and tabs. Anything else needs no escaping in XML or HTML.
    if (c < 0x80) {
      appendEscaped(out_, utf8.substr(from, 1), e, lastWasSpace_);
    } else if (!leftOut(c)) {
      if (format_ == DocumentFormat::Rtf) {
        out_ += rtfCharacter(c);
      } else if (c == 0xFFFD && utf8.substr(from, at - from) != "\xEF\xBF\xBD") {
        out_ += "\xEF\xBF\xBD";
      } else {
        out_.append(utf8.data() + from, at - from);
      }
      lastWasSpace_ = false;
    }
  }
  emptyParagraph_ = false;
}

// A second toggle of the same kind switches it off again. Nothing is written here; openRun()
// notices the change at the next text.
void DocumentFile::toggleAttribute(AttributeKind kind) { on_ ^= 1u << kind; }

void DocumentFile::endLine() {
  if (!inParagraph_) return;
  // Before the paragraph's end tag, since the run lies inside the paragraph.
  closeRun();
  inParagraph_ = false;
  switch (format_) {
    case DocumentFormat::Docx: out_ += "</w:p>"; break;
    case DocumentFormat::Odt: out_ += "</text:p>"; break;
    case DocumentFormat::Rtf: out_ += "\\par\n"; break;
    case DocumentFormat::Html:
      // An empty paragraph is the blank line between citations, which readers would drop.
      out_ += emptyParagraph_ ? "<br/></p>\n" : "</p>\n";
      break;
  }
  // Checked only between paragraphs, so out_ can grow past the limit while a long one is open.
  if (out_.size() >= kFlushAt) flushLines();
}

void DocumentFile::flushLines() {
  // A zip part is packed from its whole text, so Word and OpenDocument text has to stay in out_
  // until finish().
  if (format_ != DocumentFormat::Rtf && format_ != DocumentFormat::Html) return;
  // The result is not looked at here; finish() asks file_.failed() at the end.
  file_.write(out_);
  out_.clear();
}

bool DocumentFile::finish(std::string& problem) {
  problem.clear();
  if (finished_) return !file_.failed();
  // With no citation written, this still gives a complete document with its head and any title.
  start();
  if (inParagraph_) endLine();
  finished_ = true;
  switch (format_) {
    case DocumentFormat::Docx: out_ += "</w:body></w:document>"; break;
    case DocumentFormat::Odt:
      out_ += "</office:text></office:body></office:document-content>";
      break;
    case DocumentFormat::Rtf: out_ += "}\n"; break;
    case DocumentFormat::Html: out_ += "</body>\n</html>\n"; break;
  }
  if (format_ == DocumentFormat::Rtf || format_ == DocumentFormat::Html) {
    flushLines();
    return !file_.failed();
  }
  std::vector<NewPart> parts;
  // Declared ahead of the branches so that both strings outlive packNewPackage(), whatever parts
  // keeps of them.
  std::string styles, properties;
  if (format_ == DocumentFormat::Docx) {
    styles = wordStyles(indentTwips_);
    properties = wordCoreProperties(title_);
    // The names tie the package together: the two relationship parts and the content types refer
    // to them, so a renamed part must be changed there as well.
    parts = {{"[Content_Types].xml", kWordContentTypes},
             {"_rels/.rels", kWordPackageRelationships},
             {"word/document.xml", out_},
             {"word/_rels/document.xml.rels", kWordDocumentRelationships},
             {"word/styles.xml", styles},
             {"docProps/core.xml", properties}};
  } else {
    styles = odfStyles(indentTwips_);
    properties = odfMeta(title_);
    // The media type first and stored, where a reader looks for it.
    parts = {{"mimetype", "application/vnd.oasis.opendocument.text", true},
             {"content.xml", out_},
             {"styles.xml", styles},
             {"meta.xml", properties},
             {"META-INF/manifest.xml", kOdfManifest}};
  }
  std::optional<std::string> package = packNewPackage(parts, problem);
  // Swapping with an empty string gives the memory back, which clear() need not do. It has to wait
  // until packing is done, and it comes before the write so that text and package are not both
  // held during it.
  std::string().swap(out_);
  // Nothing of a Word or OpenDocument file has been written up to here, so a failed packing leaves
  // no partial package behind.
  if (!package) return false;
  file_.write(*package);
  return !file_.failed();
}

}  // namespace quorvex
