#include "sharing/qr_code_item.h"

#include <QPainter>

#include <memory>

#include <qrencode.h>

namespace varno::app {
namespace {

// Four modules of white around the code, as readers expect.
constexpr int quiet_zone = 4;

}  // namespace

QrModules qrModulesOf(const QString& text) {
  if (text.isEmpty()) return {};
  const QByteArray bytes = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  QrModules modules{.width = code->width, .dark = {}};
  modules.dark.reserve(static_cast<std::size_t>(code->width) * code->width);
  for (int i = 0; i < code->width * code->width; ++i) modules.dark.push_back((code->data[i] & 1) != 0);
  return modules;
}

QrCode::QrCode(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QrCode::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  modules_ = qrModulesOf(text_);
  emit textChanged();
  update();
}

void QrCode::paint(QPainter* painter) {
  painter->fillRect(boundingRect(), Qt::white);
  if (modules_.width == 0) return;
  // Whole pixels per module, centred: sharp edges that any reader takes.
  const int span = modules_.width + 2 * quiet_zone;
  const int module = std::max(1, static_cast<int>(std::min(width(), height())) / span);
  const int left = (static_cast<int>(width()) - module * modules_.width) / 2;
  const int top = (static_cast<int>(height()) - module * modules_.width) / 2;
  painter->setRenderHint(QPainter::Antialiasing, false);
  for (int y = 0; y < modules_.width; ++y)
    for (int x = 0; x < modules_.width; ++x)
      if (modules_.dark[static_cast<std::size_t>(y * modules_.width + x)])
        painter->fillRect(left + x * module, top + y * module, module, module, Qt::black);
}

}  // namespace varno::app
