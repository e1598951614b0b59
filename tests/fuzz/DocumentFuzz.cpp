// The bibliography's new documents: any text, in Windows-1252 or as UTF-8 of any quality, with
// any switching of attributes, written as a Word document, an OpenDocument text, RTF and HTML.
// Every XML part and the HTML page must be well-formed XML of characters XML allows, in valid
// UTF-8; an RTF file must close every group it opens and hold only ASCII; each package must open.
//
// The input is a stream of events: byte 01 ends the line and starts the next, 02 and the byte
// after it toggle attribute (that byte mod 5), 03 switches between Windows-1252 runs and UTF-8
// runs, 04 starts a page; every other byte is text of a run, which ends at the next of these.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "output/DocumentFile.h"
#include "support/MemFileSystem.h"
#include "support/ZipBuilder.h"

using namespace quorvex;

namespace {

// Valid UTF-8 of characters XML 1.0 allows: no C0 control but the tab and the line ends, and
// neither of the non-characters U+FFFE and U+FFFF.
bool xmlCharacters(std::string_view text) {
  if (!fuzz::isValidUtf8(text)) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return text.find("\xEF\xBF\xBE") == std::string_view::npos &&
         text.find("\xEF\xBF\xBF") == std::string_view::npos;
}

void checkXml(std::string_view part) {
  FUZZ_CHECK(xmlCharacters(part));
  pugi::xml_document doc;
  FUZZ_CHECK(doc.load_buffer(part.data(), part.size(), pugi::parse_default | pugi::parse_doctype));
}

// Every group closed, none closed that was not opened, and nothing but ASCII.
void checkRtf(std::string_view rtf) {
  FUZZ_CHECK(rtf.starts_with("{\\rtf1"));
  long depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    if (c == '\\') {
      ++i;  // an escaped brace or backslash, or the first letter of a control word
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      FUZZ_CHECK(--depth >= 0);
      FUZZ_CHECK(depth > 0 || i + 2 >= rtf.size());
    }
  }
  FUZZ_CHECK(depth == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FormatState state;
  state.currentLayout.setBibliographyTitle("T\xEAte & <titre>");
  state.currentStyle.setHangingIndent(static_cast<std::int8_t>(size % 256));
  for (DocumentFormat format : kDocumentFormats) {
    test::MemFileSystem files;
    std::string bytes;
    {
      OutputFile out(files.open("doc", OpenMode::CreateTruncate), "doc", 'b');
      DocumentFile document(out, format, state);
      document.beginPage(1);
      document.beginLine();
      bool unicode = false;
      std::size_t run = 0;
      auto flush = [&](std::size_t end) {
        const std::string_view text = input.substr(run, end - run);
        if (unicode) {
          document.writeUnicodeRun(text);
        } else {
          document.writeRun(text);
        }
      };
      for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c < 1 || c > 4) continue;
        flush(i);
        if (c == 1) {
          document.endLine();
          document.beginLine();
        } else if (c == 2 && i + 1 < input.size()) {
          ++i;
          document.toggleAttribute(
              static_cast<AttributeKind>(static_cast<unsigned char>(input[i]) % 5));
        } else if (c == 3) {
          unicode = !unicode;
        } else if (c == 4) {
          document.beginPage(2);
        }
        run = i + 1;
      }
      flush(input.size());
      document.endLine();
      std::string problem;
      FUZZ_CHECK(document.finish(problem));
      FUZZ_CHECK(out.close());
    }
    const std::vector<std::uint8_t> written = files.bytes("doc");
    bytes.assign(written.begin(), written.end());
    switch (format) {
      case DocumentFormat::Docx:
      case DocumentFormat::Odt: {
        const std::vector<test::ReadEntry> entries = test::readZip(bytes);
        FUZZ_CHECK(entries.size() >= 5);
        for (const test::ReadEntry& e : entries) {
          if (e.name != "mimetype") checkXml(e.data);
        }
        break;
      }
      case DocumentFormat::Html: checkXml(bytes); break;
      case DocumentFormat::Rtf: checkRtf(bytes); break;
    }
  }
  return 0;
}
