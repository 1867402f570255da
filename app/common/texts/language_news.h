#pragma once
// Tells the models whose texts are made in C++ that the language in force has changed, once it has changed
// completely (texts, Qt's own translations and the default locale), so that they hand their views every text anew
// at once instead of at their next change.
#include <QObject>

namespace varno::app {

class LanguageNews : public QObject {
  Q_OBJECT
 public:
  // The one news of the process; it lives as long as the program.
  [[nodiscard]] static LanguageNews& instance();

 signals:
  void changed();
};

}  // namespace varno::app
