#pragma once
// The page layout rules, the device kind's text and texts filled in one pass, for the QML pages.
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "common/layout/page_layout.h"
#include "common/texts/device_kind_text.h"
#include "common/texts/filled_text.h"

namespace varno::app {

class PageKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static bool isWide(double width) { return pageFrameLayout(width, width).wide; }
  Q_INVOKABLE static double margin(double width, double widest) { return pageFrameLayout(width, widest).margin; }
  Q_INVOKABLE static int gridColumns(double width, int max_columns, int buttons) {
    return buttonGridColumns(width, max_columns, buttons);
  }
  Q_INVOKABLE static QString badgeLetter(const QString& name) { return nameBadgeLetter(name); }
  Q_INVOKABLE static QString deviceKindText(const QString& kind) { return app::deviceKindText(kind); }
  // Fills a text whose values come from outside: chained `arg` calls would read markers inside the values.
  Q_INVOKABLE static QString filled(const QString& text, const QStringList& values) {
    return filledText(text, values);
  }
  Q_INVOKABLE static double scrolledToShow(double content_y, double view_height, double content_height, double top,
                                           double height) {
    return app::scrolledToShow(content_y, view_height, content_height, top, height, 16);
  }
  // Whether a button of the pointer is held down now.
  Q_INVOKABLE static bool pointerHeld() { return QGuiApplication::mouseButtons() != Qt::NoButton; }
};

}  // namespace varno::app
