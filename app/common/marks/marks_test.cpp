// The product mark's frames at fixed animation values, and the code boxes' input rules, typed into the real view.
#include <QClipboard>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QtTest>

#include "common/marks/loading_mark.h"
#include "common/marks/mark_painter.h"
#include "common/theme/varno_colors.h"
#include "qt_test_app.h"
#include "window_waits.h"

Q_IMPORT_QML_PLUGIN(VarNoPlugin)

namespace varno::app {
namespace {

const QColor tile(0xFF0B7A84);
const QColor light(0xFF8FDCE2);

QImage frame(LoadingKind kind, double t, bool still) {
  QImage image(200, 200, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paint_mark(painter, QSizeF(200, 200), kind, t, still);
  return image;
}

// The colour at a point of the design square.
void type(QWindow* window, const QString& text) {
  for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

QColor at(const QImage& image, QPointF design) { return image.pixelColor((design * 2).toPoint()); }

QPointF on_track(double fraction) {
  const QPainterPath track = light_track();
  return track.pointAtPercent(track.percentAtLength(fraction * track.length()));
}

}  // namespace

class MarksTest : public QObject {
  Q_OBJECT
 private slots:
  void workingLightRunsAlongTheEdgeAndWraps() {
    const QImage image = frame(LoadingKind::working, 0.9, false);
    for (double lit : {0.92, 0.99, 0.02, 0.10}) QCOMPARE(at(image, on_track(lit)), light);
    for (double dark : {0.5, 0.8, 0.16}) QCOMPARE(at(image, on_track(dark)), tile);
  }

  void stillMarksHaveNoMotion() {
    for (LoadingKind kind : {LoadingKind::working, LoadingKind::person, LoadingKind::answer}) {
      const MarkPose pose = mark_pose(kind, 0.43, true);
      QCOMPARE(pose.eye_offset, QPointF());
      QCOMPARE(pose.nod, 0.0);
      QCOMPARE(pose.blink, 1.0);
      QCOMPARE(frame(kind, 0.43, true), frame(kind, 0, true));
    }
    const QImage still = frame(LoadingKind::working, 0.9, true);
    QCOMPARE(at(still, on_track(0.95)), tile);
  }

  void personBlinksTwice() {
    const struct {
      double t;
      double blink;
    } cases[] = {{0.2, 1}, {0.36, 1}, {0.41, 0.1}, {0.435, 0.55}, {0.46, 1}, {0.50, 0.1}, {0.54, 1}, {0.9, 1}};
    for (const auto& c : cases) QVERIFY2(qAbs(mark_pose(LoadingKind::person, c.t, false).blink - c.blink) < 1e-9,
                                         qPrintable(QString::number(c.t)));
    // Open, the lower part of the left eye is the accent; shut, it is the white face.
    QCOMPARE(at(frame(LoadingKind::person, 0.2, false), QPointF(40, 41)), tile);
    QCOMPARE(at(frame(LoadingKind::person, 0.41, false), QPointF(40, 41)), QColor(Qt::white));
  }

  void answerNodsTheFaceUp() {
    QCOMPARE(mark_pose(LoadingKind::answer, 0.5, false).nod, 1.0);
    QCOMPARE(mark_pose(LoadingKind::answer, 0, false).nod, 0.0);
    QCOMPARE(at(frame(LoadingKind::answer, 0, false), QPointF(50, 9)), tile);
    QCOMPARE(at(frame(LoadingKind::answer, 0.5, false), QPointF(50, 9)), QColor(Qt::white));
  }

  void workingEyesFollowTheLight() {
    const MarkPose pose = mark_pose(LoadingKind::working, 0.3, false);
    const QPointF look = on_track(0.41) - QPointF(50, 50);
    QVERIFY(pose.eye_offset.x() * look.x() > 0 || qFuzzyIsNull(look.x()));
    QVERIFY(pose.eye_offset.y() * look.y() > 0 || qFuzzyIsNull(look.y()));
    QVERIFY(qAbs(pose.eye_offset.x()) <= 3 && qAbs(pose.eye_offset.y()) <= 2.5);
  }

  void periodsFollowTheKindAndStillStops() {
    LoadingMark mark;
    QCOMPARE(mark.period(), 2200);
    QVERIFY(mark.running());
    mark.setKind(LoadingMark::Kind::Person);
    QCOMPARE(mark.period(), 900);
    mark.setKind(LoadingMark::Kind::Answer);
    QCOMPARE(mark.period(), 1400);
    mark.setStill(true);
    QVERIFY(!mark.running());
    QCOMPARE(mark.progress(), 0.0);
    mark.setStill(false);
    QVERIFY(mark.running());
  }

  void hiddenMarksStopAndStartAgainWhenShown() {
    // Made inside a hidden page, as the program makes them, a mark stops once the event loop has run.
    QQuickWindow window;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport VarNo\nItem { visible: false; LoadingMark { objectName: \"mark\" } }",
                      QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(page, qPrintable(component.errorString()));
    page->setParentItem(window.contentItem());
    window.show();
    QVERIFY(test::exposed(&window));
    auto* mark = page->findChild<LoadingMark*>(QStringLiteral("mark"));
    QVERIFY(mark);
    QTRY_VERIFY(!mark->running());
    page->setVisible(true);
    QTRY_VERIFY(mark->running());
    page->setVisible(false);
    QTRY_VERIFY(!mark->running());
    page->setVisible(true);
    QTRY_VERIFY(mark->running());
    mark->setVisible(false);
    mark->setKind(LoadingMark::Kind::Person);
    QTRY_VERIFY(!mark->running());
  }

  void codeBoxesTakeDigitsOnly() {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    VarNoColors colors(light_palette);
    view.setInitialProperties({{"colors", QVariant::fromValue(&colors)}});
    view.setSource(QUrl(QStringLiteral("qrc:/VarNo/common/qml/CodeBoxes.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.resize(360, 52);
    view.rootObject()->setWidth(360);
    view.show();
    QVERIFY(test::exposed(&view));
    auto* field = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("code-boxes-field"));
    QVERIFY(field);
    field->forceActiveFocus();
    const auto text = [&] { return view.rootObject()->property("text").toString(); };
    const auto current = [&] { return view.rootObject()->property("current").toInt(); };
    QCOMPARE(current(), 0);
    type(&view, QStringLiteral("12a3"));
    QCOMPARE(text(), QStringLiteral("123"));
    QCOMPARE(current(), 3);
    type(&view, QStringLiteral("4567"));
    QCOMPARE(text(), QStringLiteral("123456"));
    QCOMPARE(current(), -1);  // six digits: no box is current

    view.rootObject()->setProperty("text", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("9 8 7 6 5 4 3"));
    QTest::keySequence(&view, QKeySequence::Paste);
    QCOMPARE(text(), QStringLiteral("987654"));
    field->setFocus(false);
    QCOMPARE(current(), -1);  // no focus: no box is current
    auto* fourth = find_item(view.rootObject(), QStringLiteral("code-box-3"));
    QVERIFY(fourth);
    QCOMPARE(fourth->property("filled").toBool(), true);
  }
};

}  // namespace varno::app

int main(int argc, char** argv) {
  varno::test::qt_app();
  varno::app::MarksTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "marks_test.moc"
