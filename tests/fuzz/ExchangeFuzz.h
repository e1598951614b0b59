// What the harnesses of the RIS, BibTeX and CSL JSON readers share: read the input, check what
// must hold of any reading, then write what was read in the same format and read it again,
// twice, which must come to rest after the first time.
//
// Properties: every field of every reference passes the core field check; the reader's
// positions only move on and stay within the text; every skipped record has a line within the
// file; the report counts what it handed on; and written and read once more, the references are
// the same as after the first writing and reading (nothing drifts, nothing is lost twice).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "core/FieldText.h"
#include "exchange/ExchangeFormat.h"

namespace quorvex::fuzz {

inline std::vector<ReferenceRecord> readChecked(ExchangeFormat format, std::string_view text) {
  std::vector<ReferenceRecord> refs;
  std::size_t lastDone = 0, lastLine = 0;
  // Lines end in LF, CR LF or CR alone.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  ImportReport report = exchangeFormatReader(format)(
      text, [&](const ReferenceRecord& ref, const ReadPosition& at) {
        for (char letter : fieldLetters) FUZZ_CHECK(!fieldTextProblem(letter, ref.text(letter)));
        FUZZ_CHECK(at.done >= lastDone && at.done <= at.total);
        FUZZ_CHECK(at.line >= lastLine && at.line >= 1 && at.line <= lines + 1);
        lastDone = at.done;
        lastLine = at.line;
        refs.push_back(ref);
        return true;
      });
  FUZZ_CHECK(report.read == refs.size());
  std::size_t skipped = 0;
  for (const ImportNote& note : report.notes) {
    FUZZ_CHECK(note.line >= 1 && note.line <= lines + 1);
    if (note.kind == ImportNote::Kind::Skipped) ++skipped;
  }
  FUZZ_CHECK(skipped == report.skipped);
  return refs;
}

inline bool sameFields(const std::vector<ReferenceRecord>& a, const std::vector<ReferenceRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (char letter : fieldLetters) {
      if (a[i].text(letter) != b[i].text(letter)) return false;
    }
  }
  return true;
}

inline void checkReader(ExchangeFormat format, const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<ReferenceRecord> first = readChecked(format, input);
  const std::vector<ReferenceRecord> second =
      readChecked(format, writeExchangeFile(format, first));
  const std::vector<ReferenceRecord> third =
      readChecked(format, writeExchangeFile(format, second));
  FUZZ_CHECK(sameFields(second, third));
}

}  // namespace quorvex::fuzz
