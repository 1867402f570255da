// The smallest Qt Quick window of the page colour, at the main window's size, with one line of text: the
// reference for how long the main program takes to its first frame and how much memory it keeps. The text makes
// the window load fonts as the main program does, so the font configuration's start counts on both sides.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.resize(1120, 720);
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nRectangle { color: \"#f6f8f9\"; Text { x: 200; y: 200; text: \"VarNo\" } }",
                    QUrl());
  auto* page = qobject_cast<QQuickItem*>(component.create());
  if (!page) return 1;
  page->setParentItem(window.contentItem());
  page->setSize(window.size());
  window.show();
  return app.exec();
}
