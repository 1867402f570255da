#pragma once
// A QR code of a text, drawn as dark modules on white with a quiet zone, scaled to the item's size.
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace varno::app {

// The modules of the QR code of `text`, row by row (true = dark), and its width; empty when it cannot be made.
struct QrModules {
  int width = 0;
  std::vector<bool> dark;
};
[[nodiscard]] QrModules qrModulesOf(const QString& text);

class QrCode : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

 public:
  explicit QrCode(QQuickItem* parent = nullptr);

  [[nodiscard]] QString text() const { return text_; }
  void setText(const QString& text);
  void paint(QPainter* painter) override;

 signals:
  void textChanged();

 private:
  QString text_;
  QrModules modules_;
};

}  // namespace varno::app
