// What a page must be at any window size, checked on the window as it shows: every card holds what it shows
// inside its edges, and the actions the person presses next lie whole inside the window.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace varno::test {

// A card is an item of a card type (SectionCard, PeerCard, WaitingCard …) or the card a wide page puts its body in.
inline bool is_card(const QQuickItem& item) {
  const QString type = QString::fromLatin1(item.metaObject()->className()).section(u'_', 0, 0);
  return type.endsWith(u"Card") || item.objectName() == u"page-card";
}

inline QRectF scene_rect(const QQuickItem& item) {
  return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

inline QString named(const QQuickItem& item) {
  const QString type = QString::fromLatin1(item.metaObject()->className()).section(u'_', 0, 0);
  return item.objectName().isEmpty() ? type : type + " \"" + item.objectName() + "\"";
}

inline QString place(const QRectF& rect) {
  return QStringLiteral("x %1–%2, y %3–%4")
      .arg(rect.left())
      .arg(rect.right())
      .arg(rect.top())
      .arg(rect.bottom());
}

// The shown items under `item` that reach past `card`'s edges; what a clipping item holds is cut to it, so only
// the clipping item itself counts.
inline void past_edges(const QQuickItem& card, const QQuickItem& item, QStringList& found) {
  const QRectF edges = scene_rect(card).adjusted(-0.5, -0.5, 0.5, 0.5);
  for (const QQuickItem* child : item.childItems()) {
    if (!child->isVisible() || child->opacity() == 0 || child->width() <= 0 || child->height() <= 0) continue;
    if (!edges.contains(scene_rect(*child)))
      found << named(card) + " (" + place(scene_rect(card)) + ") holds " + named(*child) + " at " +
                   place(scene_rect(*child));
    if (!child->clip()) past_edges(card, *child, found);
  }
}

// What does not fit: each shown card's items past its edges, and each of the `actions` (by key) that is not shown
// whole inside the window.
inline QStringList misfits(QQuickWindow& window, const QStringList& actions) {
  QStringList found;
  const auto cards = [&](auto& self, const QQuickItem& item) -> void {
    if (!item.isVisible()) return;
    if (is_card(item)) past_edges(item, item, found);
    for (const QQuickItem* child : item.childItems()) self(self, *child);
  };
  cards(cards, *window.contentItem());
  const QRectF inside(0, 0, window.width(), window.height());
  for (const QString& key : actions) {
    const QQuickItem* shown = nullptr;
    for (const QQuickItem* item : window.findChildren<QQuickItem*>(key))
      if (item->isVisible()) shown = item;
    if (!shown)
      found << key + " is not shown";
    else if (!inside.contains(scene_rect(*shown)))
      found << key + " at " + place(scene_rect(*shown)) + " is not inside the window";
  }
  return found;
}

// Where Back stands against a page's title: empty when Back's middle lies beside the title's lines.
inline QString back_beside_title(const QQuickItem& back, const QQuickItem& title) {
  const double middle = back.mapToScene(QPointF(0, back.height() / 2)).y();
  const double lines = title.mapToScene(QPointF(0, 0)).y();
  if (middle >= lines && middle <= lines + title.property("contentHeight").toReal()) return {};
  return QStringLiteral("Back's middle at y %1, the title's lines from y %2").arg(middle).arg(lines);
}

}  // namespace varno::test
