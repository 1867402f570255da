#include "common/texts/native_texts.h"

namespace varno::app {

NativeTexts::NativeTexts(AppTexts& texts, TextsChannel* channel, QObject* parent)
    : QObject(parent), texts_(texts), channel_(channel) {
  connect(&texts_, &AppTexts::localeChanged, this, &NativeTexts::send);
  send();
}

QVariantMap NativeTexts::of() {
  QVariantMap map;
  for (const char* key : native_text_keys) map.insert(QLatin1String(key), qtTrId(key));
  return map;
}

void NativeTexts::send() {
  if (texts_.localeName() == sent_locale_) return;
  sent_locale_ = texts_.localeName();
  if (channel_) (void)channel_->set(of());
}

}  // namespace varno::app
