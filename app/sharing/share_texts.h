#pragma once
// The share page's ways of writing a code and a running time, for the QML pages.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "sharing/share_format.h"

namespace varno::app {

class ShareTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString code(const QString& code) { return formatShareCode(code); }
  Q_INVOKABLE static QString duration(double milliseconds) {
    return formatDuration(std::chrono::milliseconds(static_cast<long long>(milliseconds)));
  }
};

}  // namespace varno::app
