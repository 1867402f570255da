#include "protocol-rendezvous/body.h"

#include <cstdio>
#include <cstdlib>

#include "wire/fail_fast.h"

namespace varno::rendezvous {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

const FieldDescriptor& body_field(const Descriptor& type) {
  const auto& oneof = *v1::Envelope::descriptor()->FindOneofByName("body");
  for (int i = 0; i < oneof.field_count(); ++i)
    if (oneof.field(i)->message_type() == &type) return *oneof.field(i);
  wire::fail_fast(type.full_name() + " is not an envelope body");
}

void put_body(v1::Envelope& envelope, std::unique_ptr<Message> body) {
  const FieldDescriptor& field = body_field(*body->GetDescriptor());
  envelope.GetReflection()->SetAllocatedMessage(&envelope, body.release(), &field);
}

std::unique_ptr<Message> take_body(v1::Envelope& envelope, const Descriptor& type) {
  const FieldDescriptor& field = body_field(type);
  const auto* reflection = envelope.GetReflection();
  if (!reflection->HasField(envelope, &field)) return nullptr;
  return std::unique_ptr<Message>(reflection->ReleaseMessage(&envelope, &field));
}

}  // namespace varno::rendezvous
