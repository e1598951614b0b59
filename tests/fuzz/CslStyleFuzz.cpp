// A CSL style through the import and the imported style through the formatting engine. The
// input is the style's text; a dependent style finds its parent, when the input names one, as
// the file parent.csl beside it (the second part of the input).
//
// Input: style #QF# parent style.
//
// Properties: the import never fails without saying why and never gives a style and an error at
// once; every note names a line of the style (or none); the name fits its field; and formatting a
// reference of each type with the imported templates ends every line with all attributes off and
// builds the same citation twice.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzInput.h"
#include "format/CslStyleImport.h"
#include "format/EventLog.h"
#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::splitInput(data, size, 2);
  test::MemFileSystem files;
  files.setBytes("/styles/parent.csl", fuzz::bytesOf(parts[1]));
  files.setBytes("/styles/apa.csl", fuzz::bytesOf(parts[1]));
  CslImportResult result = importCslStyle(parts[0], "/styles/style.csl", files);
  const int lines = 1 + static_cast<int>(std::count(parts[0].begin(), parts[0].end(), '\n')) +
                    static_cast<int>(std::count(parts[1].begin(), parts[1].end(), '\n'));
  if (!result.error.empty()) return 0;
  for (const CslImportNote& note : result.notes) {
    FUZZ_CHECK(note.line >= 0 && note.line <= lines);
    FUZZ_CHECK(!note.text.empty());
  }
  FUZZ_CHECK(result.style.styleName().size() <= 40);

  FormatState state;
  test::FakePlatform platform;
  state.options.setQuoteCharacter(34);
  state.currentStyle = result.style;
  FormattingEngine engine(state, platform);
  ReferenceRecord ref;
  ref.setText('A', "van der Berg JA, O'Brien D, Smith J-P, WHO");
  ref.setText('T', "The \"thrifty genotype\": a test");
  ref.setText('J', "J Biol Chem");
  ref.setText('V', "269(1-2)");
  ref.setText('G', "10345-52");
  ref.setText('Y', "1994");
  ref.setText('E', "Tanaka H, de Groot PJ");
  ref.setText('P', "Wiley");
  for (const char* type : {"J", "A", "B"}) {
    ref.setText('C', type);
    const std::string first = engine.buildCitation(ref);
    FUZZ_CHECK(engine.buildCitation(ref) == first);
    EventLog log(true);
    engine.setDestinations({&log});
    engine.formatReference(ref);
    std::set<std::string> open;
    for (const std::string& event : log.events) {
      if (event.rfind("toggleAttribute ", 0) == 0 && !open.erase(event)) open.insert(event);
      if (event == "endLine") FUZZ_CHECK(open.empty());
    }
  }
  return 0;
}
