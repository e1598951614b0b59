// What an operation of the reference store gave: done, with the number of the reference it read
// or wrote, or what failed, with the text of what went wrong. Reads, appends, replacements and
// the commits of a batch all answer with one, and every caller looks at it the same way: ok()
// to go on, code() to tell the failures apart, message() to repeat what failed (the store has
// already told the user where that is its job; see each Code).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quorvex {

class Status {
 public:
  enum class Code : std::uint8_t {
    Ok,
    ReadOnly,     // a write to a pair that may not be written: nothing done, nothing said
    Degenerate,   // a read found no whole stored record where the key file points; the user
                  // has been told
    WrongNumber,  // a read found another reference's record there; nothing said
    Busy,         // another program held the pair's lock as long as the wait allowed
    Failed,       // a write or commit that did not store what it was given (or, as the message
                  // says, may have); the user has been told
  };

  // Done, with nothing read or written.
  Status() = default;
  // Done: reference `number` was read or written.
  static Status done(unsigned number) { return Status(Code::Ok, number, {}); }
  // Failed as `code` says, for reference `number` (0 when none is concerned).
  static Status failed(Code code, std::string message, unsigned number = 0) {
    return Status(code, number, std::move(message));
  }

  bool ok() const { return code_ == Code::Ok; }
  Code code() const { return code_; }
  // The reference read or written; for an append, its new number. 0 when none.
  unsigned number() const { return number_; }
  // What failed, in words; empty when nothing did.
  const std::string& message() const { return message_; }

 private:
  Status(Code code, unsigned number, std::string message)
      : code_(code), number_(number), message_(std::move(message)) {}

  Code code_ = Code::Ok;
  unsigned number_ = 0;
  std::string message_;
};

}  // namespace quorvex
