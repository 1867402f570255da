#pragma once
// A message a share flow raises for the home page: a step failed, the requester went away, or a ready text (a
// problem of the session's file transfer).
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "api_types.h"

namespace varno::app {

class ShareNotice {
  Q_GADGET
  QML_VALUE_TYPE(shareNotice)
  Q_PROPERTY(Kind kind MEMBER kind)
  Q_PROPERTY(QString text READ text)

 public:
  enum class Kind { Failed, RequestWithdrawn, Text };
  Q_ENUM(Kind)

  [[nodiscard]] static ShareNotice failed(api::ShareFailure failure) { return {Kind::Failed, failure, {}}; }
  [[nodiscard]] static ShareNotice requestWithdrawn() { return {Kind::RequestWithdrawn, {}, {}}; }
  [[nodiscard]] static ShareNotice ready(QString text) { return {Kind::Text, {}, std::move(text)}; }

  // What the notice bar shows, in the language in force.
  [[nodiscard]] QString text() const;

  Kind kind = Kind::Text;
  api::ShareFailure failure = api::ShareFailure::unexpected;
  QString ready_text;

  bool operator==(const ShareNotice&) const = default;
};

}  // namespace varno::app
