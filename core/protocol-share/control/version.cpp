#include "protocol-share/control/version.h"

namespace varno::share {

v1::Hello make_hello() {
  v1::Hello hello;
  hello.set_protocol_major(protocol_major);
  hello.set_protocol_minor(protocol_minor);
  hello.add_codecs(std::string(video_codec));
  return hello;
}

}  // namespace varno::share
