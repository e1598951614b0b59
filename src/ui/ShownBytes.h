// What a text control was last given by the program, as bytes and as the control showed them.
// A control can change what it is given (line breaks become spaces, bytes that are not valid
// UTF-8 become replacement characters); as long as the user has not touched it, it gives back
// exactly the bytes it was given.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace quorvex::ui {

struct ShownBytes {
  std::string bytes;
  QString text;

  // The bytes for what the control holds now: those it was given when its text is as it was
  // shown, else convert(text) (nullopt when it cannot be converted).
  template <typename Convert>
  std::optional<std::string> bytesFor(const QString& now, Convert convert) const {
    if (now == text) return bytes;
    return convert(now);
  }
};

}  // namespace quorvex::ui
