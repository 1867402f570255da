#include "calllayer/value_codec.h"

#include "wire/utf8.h"

namespace varno::calllayer {

wire::Bytes fault_reply() {
  std::string text = current_fault_text();
  // The UI reads the text strictly as UTF-8; a message that quotes foreign bytes keeps only its ASCII.
  if (!wire::is_utf8(text))
    for (char& c : text)
      if (static_cast<unsigned char>(c) > 0x7F) c = '?';
  Writer out(Action::fault);
  out.text(text);
  return out.take();
}

}  // namespace varno::calllayer
