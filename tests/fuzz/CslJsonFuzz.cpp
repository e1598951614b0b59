// A CSL JSON file, read as File > Import reads it, then written and read back (ExchangeFuzz.h).
//
// Input: the file, whole.
#include "ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::fuzz::checkReader(quorvex::ExchangeFormat::CslJson, data, size);
  return 0;
}
