#pragma once
// The notices of the code the app includes, as the one entry of the licences list that the app shows.
#include <QString>
#include <QStringList>

namespace varno::app {

struct LicenceEntry {
  QStringList packages;  // the included code the entry covers
  QString text;          // its notices, paragraphs split by blank lines
};

[[nodiscard]] LicenceEntry code_licences();

}  // namespace varno::app
