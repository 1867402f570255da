#include "viewer/floating_tools.h"

#include <QVariantMap>

#include <algorithm>

#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"
#include "common/texts/language_news.h"
#include "sharing/share_format.h"
#include "viewer/circle_place.h"
#include "viewer/control_rules.h"

namespace varno::app {

FloatingToolsModel::FloatingToolsModel(QSettings& store, Now now, AlarmMaker alarms, QObject* parent)
    : QObject(parent), store_(store), now_(std::move(now)), clock_(alarms([this] { emit ticked(); })) {
  // The status line and the clock are made here in the language in force: a change shows at once, not at the
  // next tick.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &FloatingToolsModel::ticked);
}

FloatingToolsModel::~FloatingToolsModel() = default;

double FloatingToolsModel::now() const {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count());
}

void FloatingToolsModel::holdClock(bool on) {
  holders_ = std::max(0, holders_ + (on ? 1 : -1));
  if (holders_ > 0 && !clock_->active()) {
    (void)clock_->start(std::chrono::seconds(1));
  } else if (holders_ == 0) {
    clock_->stop();
  }
}

bool FloatingToolsModel::storedOnRight() const { return read_setting(store_, keys::viewer_circle_side, true).toBool(); }

double FloatingToolsModel::storedHeight() const {
  bool ok = false;
  const double height = read_setting(store_, keys::viewer_circle_height, 0.62).toDouble(&ok);
  return ok ? height : 0.62;
}

QPointF FloatingToolsModel::rest(bool on_right, double height_fraction, QSizeF area) const {
  return circle::rest(on_right, height_fraction, area);
}

QPointF FloatingToolsModel::dragged(QPointF from, QPointF delta, QSizeF area) const {
  return circle::dragged(from, delta, area);
}

CircleSnap FloatingToolsModel::drop(QPointF at, QSizeF area, double height_fraction) {
  const circle::Snap s = circle::snap(at, area, height_fraction);
  write_setting(store_, keys::viewer_circle_side, s.on_right);
  write_setting(store_, keys::viewer_circle_height, s.height_fraction);
  return {s.on_right, s.height_fraction};
}

QRectF FloatingToolsModel::bar(QPointF circle_at, bool on_right, int buttons, QSizeF area) const {
  return circle::bar(circle_at, on_right, buttons, area);
}

QRectF FloatingToolsModel::moreBand(const QRectF& bar, bool on_right, QSizeF area) const {
  return circle::moreBand(bar, on_right, area);
}

QVariantList FloatingToolsModel::sizeChips(int picture_width, int picture_height) const {
  QVariantList chips;
  for (const SizeChip& chip : app::sizeChips(picture_width, picture_height))
    chips.append(QVariantMap{{QStringLiteral("width"), chip.width},
                             {QStringLiteral("height"), chip.height},
                             {QStringLiteral("label"), chip.label},
                             {QStringLiteral("marked"), chip.marked}});
  return chips;
}

QString FloatingToolsModel::sessionTime(double started_ms, double now_ms) const {
  return formatDuration(std::chrono::milliseconds(static_cast<long long>(now_ms - started_ms)));
}

QString FloatingToolsModel::statusText(const QString& title, int control, double started_ms, double now_ms) const {
  QStringList parts{title};
  if (control >= 0) parts << (control ? qtTrId("viewerCanControl") : qtTrId("viewerViewOnly"));
  parts << sessionTime(started_ms, now_ms);
  return parts.join(QStringLiteral(" · "));
}

bool FloatingToolsModel::takesKeysBack(int key, int modifiers) const {
  return app::takesKeysBack(key, Qt::KeyboardModifiers::fromInt(modifiers));
}

void ViewerToolList::set(std::vector<ViewerTool> tools) {
  const bool same_keys = std::equal(tools.begin(), tools.end(), tools_.begin(), tools_.end(),
                                    [](const ViewerTool& a, const ViewerTool& b) { return a.key == b.key; });
  if (same_keys) {
    if (tools == tools_) return;
    tools_ = std::move(tools);
    if (!tools_.empty()) emit dataChanged(index(0), index(static_cast<int>(tools_.size()) - 1));
  } else {
    beginResetModel();
    tools_ = std::move(tools);
    endResetModel();
  }
  emit toolsChanged();
}

int ViewerToolList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tools_.size());
}

QVariant ViewerToolList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ViewerTool& tool = tools_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case KeyRole:
      return tool.key;
    case LabelRole:
      return tool.label;
    case IconRole:
      return tool.icon;
    case MarkRole:
      return tool.mark;
    case CaptionRole:
      return tool.caption;
    case FlaggedRole:
      return tool.flagged;
    case OnBarRole:
      return tool.on_bar;
    case CountRole:
      return tool.count.value_or(-1);
    default:
      return {};
  }
}

QHash<int, QByteArray> ViewerToolList::roleNames() const {
  return {{KeyRole, "key"},         {LabelRole, "label"},     {IconRole, "glyph"},   {MarkRole, "mark"},
          {CaptionRole, "caption"}, {FlaggedRole, "flagged"}, {OnBarRole, "onBar"}, {CountRole, "count"}};
}

bool ViewerToolList::anyFlagged() const {
  return std::ranges::any_of(tools_, &ViewerTool::flagged);
}

int ViewerToolList::onBarCount() const {
  return static_cast<int>(std::ranges::count_if(tools_, &ViewerTool::on_bar));
}

}  // namespace varno::app
