// The fields of one record as a reader of RIS, BibTeX or CSL JSON found them, in UTF-8, and the
// one step that checks them into a reference: characters Windows-1252 lacks mapped (see
// ImportedText.h), white space made single blanks, and each field fitted to its capacity with
// core's field check, any change noted in the report.
//
// How a field too long for the reference is shortened:
//   authors, editor  whole names are kept while they fit, and "et al" after them when room is
//                    left for it;
//   keywords         whole keywords are kept while they fit;
//   volume           the volume without its issue, when the two do not fit together;
//   pages            the last page written short (10345-10352 becomes 10345-52), else the
//                    first page alone;
//   year             the first four-digit number in it; a text without one longer than four
//                    characters is left out;
//   anything else    cut at the last blank that keeps most of it, else at the capacity.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReferenceRecord.h"
#include "exchange/ImportReport.h"

namespace quorvex {

class ImportedReference {
 public:
  // UTF-8 texts as found; white space is made single blanks on the way in.
  std::string title, journal, volume, issue, pages, year, publisher;
  // Names already written as the reference writes them ("Smith JA", "van der Berg B", or a
  // name of an organisation as it stands), and the keywords one by one, in UTF-8.
  std::vector<std::string> authors, editors, keywords;
  bool moreAuthors = false;  // the file's list ends with "and others"
  char citationType = 'J';   // 'A', 'B' or 'J'

  // Empties every field (keeping the buffers).
  void clear();
  // True when no field holds anything the reference keeps.
  bool empty() const;

  // Fills `record` (emptied first) with the fields, noting under `line` every change in
  // `report`. False, with the record skipped in the report, when there is nothing to keep.
  bool storeInto(ReferenceRecord& record, std::size_t line, ImportReport& report);
};

// Adds the keywords of one text that holds several: separated by semicolons, or, when it has
// none, by commas ("cells, growth"). Empty pieces are left out.
void splitKeywords(std::string_view text, std::vector<std::string>& keywords);

// Where a reader stands when it hands on a reference: the line its record begins on, and how far
// through the file's text it has got (for progress).
struct ReadPosition {
  std::size_t line = 0;
  std::size_t done = 0;
  std::size_t total = 0;
};

// Receives each reference a reader makes; false stops the reading (the report then says so).
using ReferenceSink = std::function<bool(const ReferenceRecord& reference, const ReadPosition&)>;

// A reader of one format: the file's bytes in, references to the sink, the report back.
using ReferenceReader = ImportReport (*)(std::string_view bytes, const ReferenceSink& sink);

// Every reference a reader makes of the bytes, with its report when one is asked for.
std::vector<ReferenceRecord> readAllReferences(ReferenceReader reader, std::string_view bytes,
                                               ImportReport* report = nullptr);

}  // namespace quorvex
