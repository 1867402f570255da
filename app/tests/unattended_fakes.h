#pragma once
// The core's side of entering without approval, kept in memory for the tests: passwords are refused as the core
// refuses them when short, not English or personal; the owner check and what it needs, the readiness and what was
// opened are the test's to set and read.
#include <optional>
#include <vector>

#include "unattended/unattended.h"
#include "unattended/unattended_rules.h"

namespace varno::app::test {

class FakeUnattendedCore final : public UnattendedCore {
 public:
  bool available() override { return true; }
  void state(std::move_only_function<void(api::UnattendedState)> done) override { done(stored); }
  void set(QString password, QStringList words,
           std::move_only_function<void(std::optional<api::UnattendedSetFailure>)> done) override {
    if (auto problem = passwordProblem(password, words)) return done(problem);
    stored = api::UnattendedState::on;
    done(std::nullopt);
  }
  void clear(std::move_only_function<void()> done) override {
    ++clears;
    stored = api::UnattendedState::off;
    done();
  }
  void keepRunning(bool on) override { running.push_back(on); }
  std::optional<api::UnattendedSetFailure> passwordProblem(const QString& password, const QStringList& words) override {
    if (password.size() < 12) return api::UnattendedSetFailure::tooShort;
    if (!fitsEnglish(password)) return api::UnattendedSetFailure::notEnglish;
    for (const auto& word : words)
      if (password.contains(word, Qt::CaseInsensitive)) return api::UnattendedSetFailure::personal;
    return std::nullopt;
  }
  void confirmOwner(const QString&, std::move_only_function<void(api::WindowsHelloOutcome)> done) override {
    done(owner);
  }
  void ownerCheckFacts(std::move_only_function<void(OwnerCheckFacts)> done) override { done(facts); }
  void readiness(std::move_only_function<void(std::vector<api::ReadinessCheck>)> done) override {
    ++readinessReads;
    done(checks);
  }
  void openReadiness(api::ReadinessItem item, std::move_only_function<void()> done) override {
    opened.push_back(item);
    done();
  }
  QString webHost() const override { return QStringLiteral("varno.example"); }

  api::UnattendedState stored = api::UnattendedState::off;
  api::WindowsHelloOutcome owner = api::WindowsHelloOutcome::passed;
  // Everything the owner check needs is there but the agent.
  OwnerCheckFacts facts{.serviceInstalled = true, .actionInstalled = true, .polkitOnBus = true};
  int clears = 0;
  std::vector<bool> running;
  std::vector<api::ReadinessCheck> checks;
  int readinessReads = 0;
  std::vector<api::ReadinessItem> opened;
};

}  // namespace varno::app::test
