#pragma once
// Reads the payload of a reply (after its action byte) in the call layer's value codec. Values are copied out
// of the reply; anything that does not decode (a short reply, bad UTF-8, a number outside its enumeration) is
// a ReplyError.
#include "calllayer/call_errors.h"
#include "wire/value_reader.h"

namespace varno::app {

using ReplyReader = wire::ValueReader<ReplyError>;

}  // namespace varno::app
