#include "common/texts/language_news.h"

namespace varno::app {

LanguageNews& LanguageNews::instance() {
  static LanguageNews news;
  return news;
}

}  // namespace varno::app
