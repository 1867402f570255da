#pragma once
// Keeping this app up to date: at start the core tells how this install is updated; unless it is not, the feed
// is read at once and every 6 hours (never while an install runs), and a newer version becomes the offer the
// banner shows. Installing downloads the installer with progress, has the core check and start it, and removes
// the download whatever the core answered. The same offer can be installed from afar, for a viewer with control.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "common/services/repeating_alarm.h"
#include "update/update_system.h"
#include "update/update_web.h"

namespace varno::app {

inline constexpr std::chrono::milliseconds update_check_period = std::chrono::hours(6);

// An installer downloaded for an order from afar.
struct PreparedUpdate {
  DownloadedInstaller installer;
  UpdateOffer offer;
};

// The banner's note line, in the user's language: a failure, the progress, the install under way, or nothing.
[[nodiscard]] QString updateNote(std::optional<UpdateFailure> failure, std::optional<double> progress,
                                 bool installing);

class Updates : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY changed)
  Q_PROPERTY(QString version READ version NOTIFY changed)
  Q_PROPERTY(bool closed READ closed NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool installing READ installing NOTIFY changed)
  Q_PROPERTY(double progress READ progressShown NOTIFY changed)
  Q_PROPERTY(bool downloadPage READ downloadPage NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)

 public:
  // Everything given outlives the model; `alarms` makes the periodic check.
  Updates(QString appVersion, UpdateSystem& system, UpdateWeb& web, AlarmMaker alarms, QObject* parent = nullptr);
  ~Updates() override;

  // Asks the way; unless there is none, checks once now and then every 6 hours.
  void start();
  void check();
  Q_INVOKABLE void install();
  // Hides the banner until a check changes the offer.
  Q_INVOKABLE void close();

  void installsFromAfar(std::move_only_function<void(bool)> done);
  // Downloads the offered `version` for an order from afar, without touching the banner's progress.
  void prepareFromAfar(const QString& version,
                       std::move_only_function<void(std::expected<PreparedUpdate, UpdateFailure>)> done);
  // Starts a prepared update quietly; the download goes whatever the core answers.
  void installFromAfar(PreparedUpdate prepared, std::move_only_function<void(std::optional<UpdateFailure>)> done);

  [[nodiscard]] UpdateWay way() const { return way_; }
  [[nodiscard]] const std::optional<UpdateOffer>& offer() const { return offer_; }
  [[nodiscard]] std::optional<double> progress() const { return progress_; }
  [[nodiscard]] std::optional<UpdateFailure> failure() const { return failure_; }
  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] bool hasOffer() const { return offer_.has_value(); }
  [[nodiscard]] QString version() const { return offer_ ? offer_->version : QString(); }
  [[nodiscard]] bool closed() const { return closed_; }
  [[nodiscard]] bool busy() const { return progress_.has_value(); }
  [[nodiscard]] bool installing() const { return started_ && way_ == UpdateWay::windowsInstaller; }
  [[nodiscard]] double progressShown() const { return progress_.value_or(0.0); }
  [[nodiscard]] bool downloadPage() const { return way_ == UpdateWay::downloadPage; }
  [[nodiscard]] QString note() const { return updateNote(failure_, progress_, installing()); }

 signals:
  void changed();

 private:
  void feedRead(FeedRead read);
  void installed(std::optional<UpdateFailure> failure);

  QString app_version_;
  UpdateSystem& system_;
  UpdateWeb& web_;
  AlarmMaker alarms_;
  std::unique_ptr<RepeatingAlarm> periodic_;
  UpdateWay way_ = UpdateWay::none;
  std::optional<UpdateOffer> offer_;
  bool closed_ = false;
  std::optional<double> progress_;
  bool started_ = false;
  std::optional<UpdateFailure> failure_;
};

}  // namespace varno::app
