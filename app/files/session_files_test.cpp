#include "files/session_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <deque>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "files/testing/file_fakes.h"
#include "qt_test_app.h"
#include "shell/channels.h"

namespace varno::app {
namespace {


api::FileUpdate offered(std::uint32_t offer, std::vector<api::OfferedFile> files) {
  return {.kind = api::FileUpdateKind::offered, .offer_id = offer, .incoming = true, .files = std::move(files)};
}

api::FileUpdate event(api::FileUpdateKind kind, std::uint32_t offer, bool incoming) {
  return {.kind = kind, .offer_id = offer, .incoming = incoming};
}

PickedLocalFile local(QString name, std::int64_t size, std::optional<QString> path = {},
                      std::optional<std::int32_t> descriptor = {}) {
  PickedLocalFile file;
  file.name = std::move(name);
  file.size = size;
  file.path = std::move(path);
  file.descriptor = descriptor;
  return file;
}

PickedFiles files(int n, std::int64_t size = 10) {
  PickedFiles out;
  for (int i = 0; i < n; ++i)
    out.push_back(local(QStringLiteral("f%1.txt").arg(i), size, QStringLiteral("/p/f%1").arg(i)));
  return out;
}

class SessionFilesTest : public ::testing::Test {
 protected:
  SessionFilesTest() {
    test::qt_app();
    fresh();
  }

  // A new session's files over a new link and device.
  void fresh() {
    model.reset();
    device = FakeDevice{};
    closed = false;
    auto owned = std::make_unique<FakeLink>();
    link = owned.get();
    model = std::make_unique<SessionFiles>(std::move(owned), device);
    model->follow([this] { closed = true; });
  }

  // Runs `accept` and gives what it answered.
  std::optional<QString> accept() {
    std::optional<std::optional<QString>> answer;
    model->accept([&](std::optional<QString> text) { answer = std::move(text); });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::nullopt);
  }

  // Runs `send` and gives what it answered, or "(waiting)" while the core has not answered yet; a later answer
  // lands in `answered`.
  std::optional<QString> send(PickedFiles picked) {
    answered.reset();
    const std::size_t sends = link->sends.size();
    model->send(std::move(picked), [this](std::optional<QString> text) { answered = std::move(text); });
    if (!answered && link->sends.size() > sends) return QStringLiteral("(waiting)");
    return answered.value_or(std::nullopt);
  }

  QApplication& app = test::qt_app();  // before the texts
  QTemporaryDir dir;
  QSettings store{dir.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language{store};
  AppTexts texts{language, [] { return QStringList{"en"}; }};
  FakeDevice device;
  FakeLink* link = nullptr;
  std::unique_ptr<SessionFiles> model;
  bool closed = false;
  std::optional<std::optional<QString>> answered;
};

TEST_F(SessionFilesTest, AcceptingChecksThePlaceAndTheSpaceFirst) {
  struct Case {
    const char* name;
    bool has_place;
    std::optional<std::int64_t> free;
    bool core_accepts;
    std::optional<const char*> told;
    std::optional<api::FileDeclineReason> declined;
    std::optional<FileBatchState> state;  // none: the offer is gone
    std::optional<bool> finished;         // the place was given back with this outcome
  };
  using R = api::FileDeclineReason;
  using S = FileBatchState;
  for (const Case& c : std::initializer_list<Case>{
           {"no Downloads folder", false, 2 * gb, true, "The Downloads folder cannot be made, so the files were declined",
            R::declined, {}, {}},
           {"2 GB offered, 1 GB free", true, gb, true, "Not enough space on this device", R::noSpace, {}, false},
           {"exactly the space it needs", true, 2 * gb, true, {}, {}, S::moving, {}},
           {"free space unknown", true, {}, true, {}, {}, S::moving, {}},
           {"the core refuses", true, 3 * gb, false, "Files cannot be saved on this device", {}, S::stopped, false},
       }) {
    SCOPED_TRACE(c.name);
    fresh();
    device.place = c.has_place ? std::optional<SavePlace>(SavePlace{"/home/ann/Downloads"}) : std::nullopt;
    device.finished.clear();
    link->free = c.free;
    link->accepts = c.core_accepts;
    link->event(offered(7, {{"a.bin", static_cast<std::uint64_t>(gb)}, {"b.bin", static_cast<std::uint64_t>(gb)}}));
    ASSERT_TRUE(model->offerWaiting());

    const std::optional<QString> told = accept();
    EXPECT_EQ(told, c.told ? std::optional<QString>(QString::fromUtf8(*c.told)) : std::nullopt);
    if (c.declined) {
      ASSERT_EQ(link->declined.size(), 1u);
      EXPECT_EQ(link->declined[0], std::make_pair(7u, *c.declined));
    } else {
      EXPECT_TRUE(link->declined.empty());
    }
    ASSERT_EQ(model->incoming() != nullptr, c.state.has_value());
    if (c.state) {
      EXPECT_EQ(model->incoming()->state, *c.state);
    }
    if (c.state == S::stopped) {
      EXPECT_EQ(model->incomingCard().title, "Receiving files failed");
      model->dismiss(true);
      EXPECT_EQ(model->incoming(), nullptr);
    }
    if (c.finished) {
      ASSERT_EQ(device.finished.size(), 1u);
      EXPECT_EQ(device.finished[0].second, *c.finished);
    } else {
      EXPECT_TRUE(device.finished.empty());
    }
  }
}

TEST_F(SessionFilesTest, TheCardsAndTheNoteAreReadAnewWhenTheLanguageChanges) {
  link->event(offered(7, {{"a.txt", 512}}));
  ASSERT_EQ(model->incomingCard().title, "Wants to send you 1 file · 512 bytes");
  QSignalSpy changed(model.get(), &SessionFiles::changed);
  language.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model->incomingCard().title, "ຕ້ອງການສົ່ງ 1 ໄຟລ໌ໃຫ້ທ່ານ · 512 ໄບຕ໌");
  EXPECT_TRUE(model->saveNote().startsWith("ໄຟລ໌ຈະໄປຢູ່ໃນ"));
}

TEST_F(SessionFilesTest, TheOfferedNamesGoToTheCoreAndOnlyItsSavedPathsAreShown) {
  link->event(offered(3, {{"../../.bashrc", 4}, {"<b>bold</b>.txt", 5}}));
  EXPECT_EQ(model->incomingCard().names, (QStringList{"../../.bashrc", "<b>bold</b>.txt"}));
  EXPECT_EQ(accept(), std::nullopt);
  ASSERT_EQ(link->accepted.size(), 1u);
  // The core makes each name safe inside the folder; the UI joins no path of its own.
  EXPECT_EQ(link->accepted[0].folder, "/home/ann/Downloads");
  EXPECT_EQ(link->accepted[0].names, (QStringList{"../../.bashrc", "<b>bold</b>.txt"}));

  model->revealReceived();  // not done yet: nothing to show
  EXPECT_TRUE(device.revealed.empty());
  api::FileUpdate received = event(api::FileUpdateKind::received, 3, true);
  received.saved_paths = {"/home/ann/Downloads/.bashrc", "/home/ann/Downloads/_b_bold__b_.txt"};
  link->event(received);
  EXPECT_EQ(model->incomingCard().title, "Received 2 files");
  EXPECT_TRUE(model->incomingCard().revealable);
  EXPECT_EQ(device.finished, (std::vector<std::pair<SavePlace, bool>>{{SavePlace{"/home/ann/Downloads"}, true}}));
  model->revealReceived();
  EXPECT_EQ(device.revealed,
            (std::vector<QStringList>{{"/home/ann/Downloads/.bashrc", "/home/ann/Downloads/_b_bold__b_.txt"}}));
}

TEST_F(SessionFilesTest, ADoubleTapAcceptsOnce) {
  device.answer_at_once = false;
  link->event(offered(9, {{"a.txt", 3}}));
  std::vector<std::optional<QString>> answers;
  for (int tap = 0; tap < 2; ++tap) model->accept([&](std::optional<QString> text) { answers.push_back(text); });
  // Whatever the folder lookups answer, in any number, the offer is accepted into it once.
  while (!device.place_waits.empty()) {
    auto done = std::move(device.place_waits.front());
    device.place_waits.pop_front();
    done(device.place);
  }
  model->accept([&](std::optional<QString> text) { answers.push_back(text); });
  EXPECT_EQ(link->accepted.size(), 1u);
  EXPECT_TRUE(link->declined.empty());
  EXPECT_EQ(answers, (std::vector<std::optional<QString>>(3, std::nullopt)));
  EXPECT_EQ(model->incoming()->state, FileBatchState::moving);
}

TEST_F(SessionFilesTest, AnOfferReplacedWhileItsPlaceIsLookedUpIsNotAccepted) {
  device.answer_at_once = false;
  link->event(offered(1, {{"a.txt", 3}}));
  model->accept([](std::optional<QString>) {});
  link->event(offered(2, {{"b.txt", 3}}));
  device.place_waits.front()(device.place);
  EXPECT_TRUE(link->accepted.empty());
  EXPECT_EQ(device.finished.size(), 1u);
  EXPECT_EQ(model->incoming()->offer_id, 2u);
  EXPECT_TRUE(model->offerWaiting());
}

TEST_F(SessionFilesTest, ProgressShowsAPercentOfTheTotal) {
  struct Case {
    std::uint64_t total;
    std::uint64_t done;
    const char* status;
    double progress;
  };
  for (const Case& c : std::initializer_list<Case>{
           {1000, 0, "Receiving 1 file · 0%", 0},
           {1000, 999, "Receiving 1 file · 99%", 0.999},
           {1000, 1000, "Receiving 1 file · 100%", 1},
           {0, 0, "Receiving 1 file · 100%", -1},  // nothing to move reads as all moved, the bar has no value
       }) {
    fresh();
    link->event(offered(4, {{"a.bin", c.total}}));
    ASSERT_EQ(accept(), std::nullopt);
    api::FileUpdate progress = event(api::FileUpdateKind::progress, 4, true);
    progress.done = c.done;
    link->event(progress);
    const FileCard card = model->incomingCard();
    EXPECT_EQ(card.title, QString::fromUtf8(c.status)) << c.total << " " << c.done;
    EXPECT_DOUBLE_EQ(card.progress, c.progress);
    EXPECT_TRUE(card.open);
  }
}

TEST_F(SessionFilesTest, SendingChecksInOrderAndGivesRefusedFilesBack) {
  struct Case {
    const char* name;
    bool open;
    PickedFiles picked;
    std::optional<const char*> told;
    bool discarded;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"closed, six files", false, files(6), "This session cannot send files", true},
           {"six files", true, files(6), "You can send up to 5 files at a time. Choose again.", true},
           {"one byte too large", true, files(1, 2 * gb + 1), "Files over 2 GB cannot be sent", true},
           {"exactly the largest", true, files(1, 2 * gb), "(waiting)", false},
           {"five files", true, files(5), "(waiting)", false},
           {"no files reach the core", true, {}, "(waiting)", false},
       }) {
    SCOPED_TRACE(c.name);
    fresh();
    link->open = c.open;
    EXPECT_EQ(send(c.picked), c.told ? std::optional<QString>(QString::fromUtf8(*c.told)) : std::nullopt);
    EXPECT_EQ(device.discarded.size(), c.discarded ? 1u : 0u);
    EXPECT_EQ(link->sent.size(), c.discarded ? 0u : 1u);
  }
}

TEST_F(SessionFilesTest, AnOutgoingBatchRunsUntilTheOtherSideAnswers) {
  EXPECT_EQ(send(files(2)), "(waiting)");
  link->sends.front()(11u);
  ASSERT_NE(model->outgoing(), nullptr);
  EXPECT_EQ(model->outgoingCard().title, QString::fromUtf8("Waiting for the other side to accept 2 files…"));
  EXPECT_FALSE(model->canSend());
  EXPECT_EQ(send(files(1)), "Wait until the previous files have been sent");

  model->dismiss(false);  // still open: kept
  EXPECT_NE(model->outgoing(), nullptr);
  api::FileUpdate declined = event(api::FileUpdateKind::declined, 11, false);
  declined.decline_reason = api::FileDeclineReason::noSpace;
  link->event(declined);
  EXPECT_EQ(model->outgoingCard().title, "Not enough space on the other device");
  EXPECT_FALSE(model->outgoingCard().open);
  model->cancel(false);  // finished: nothing to cancel
  EXPECT_TRUE(link->cancelled.empty());
  EXPECT_TRUE(model->canSend());
}

TEST_F(SessionFilesTest, TheCoresRefusalOfAnOfferIsToldAndMakesNoBatch) {
  EXPECT_EQ(send({}), "(waiting)");
  link->sends.front()(std::unexpected(api::FileOfferFailure::noFiles));
  EXPECT_EQ(answered, std::optional<QString>("No files chosen"));
  EXPECT_EQ(model->outgoing(), nullptr);
  EXPECT_TRUE(device.discarded.empty());
}

TEST_F(SessionFilesTest, EventsOfAnotherOfferAreIgnored) {
  link->event(offered(5, {{"a.txt", 3}}));
  ASSERT_EQ(accept(), std::nullopt);
  link->event(event(api::FileUpdateKind::stopped, 5, true));
  model->dismiss(true);
  api::FileUpdate late = event(api::FileUpdateKind::progress, 5, true);
  late.done = 2;
  link->event(late);
  EXPECT_EQ(model->incoming(), nullptr);
  link->event(offered(6, {{"b.txt", 3}}));
  link->event(event(api::FileUpdateKind::received, 5, true));
  EXPECT_EQ(model->incoming()->state, FileBatchState::asking);
}

TEST_F(SessionFilesTest, AClosedChannelEndsEveryUnfinishedBatch) {
  EXPECT_EQ(send(files(1)), "(waiting)");
  link->sends.front()(1u);
  link->event(offered(2, {{"a.txt", 3}}));
  QSignalSpy changed(model.get(), &SessionFiles::changed);
  link->event(std::nullopt);
  EXPECT_TRUE(closed);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model->incoming(), nullptr);  // the unanswered offer disappears
  EXPECT_EQ(model->outgoing()->state, FileBatchState::stopped);
  EXPECT_EQ(model->outgoingCard().title, "Sending files failed");
  EXPECT_FALSE(model->isOpen());
  EXPECT_FALSE(model->canSend());
}

TEST_F(SessionFilesTest, AnsweringActsOnlyInItsStates) {
  link->event(offered(8, {{"a.txt", 3}}));
  ASSERT_EQ(accept(), std::nullopt);
  model->decline();  // already moving
  EXPECT_TRUE(link->declined.empty());
  model->cancel(true);
  EXPECT_EQ(link->cancelled, (std::vector<std::pair<std::uint32_t, bool>>{{8, true}}));
  EXPECT_EQ(model->incoming()->state, FileBatchState::moving);  // until the core tells it stopped
  api::FileUpdate stopped = event(api::FileUpdateKind::stopped, 8, true);
  stopped.stop_reason = api::FileStopReason::cancelledHere;
  link->event(stopped);
  EXPECT_EQ(model->incomingCard().title, "Cancelled");
  EXPECT_EQ(device.finished.back().second, false);
  link->event(offered(9, {{"b.txt", 3}}));
  model->decline();
  EXPECT_EQ(link->declined, (std::vector<std::pair<std::uint32_t, api::FileDeclineReason>>{
                                {9, api::FileDeclineReason::declined}}));
  EXPECT_EQ(model->incoming(), nullptr);
}

TEST_F(SessionFilesTest, DroppedAndPickedFilesAreOffered) {
  QSignalSpy told(model.get(), &SessionFiles::told);
  model->takeDrops(true);
  ASSERT_TRUE(device.dropped);
  device.dropped(files(6));
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].toString(), "You can send up to 5 files at a time. Choose again.");
  device.dropped(files(1));
  EXPECT_EQ(link->sent.size(), 1u);
  model->takeDrops(false);
  EXPECT_FALSE(device.dropped);

  fresh();
  device.picked = PickedFiles{};  // an empty pick changes nothing
  model->pickAndOffer();
  device.picked.reset();  // nor does a cancelled one
  model->pickAndOffer();
  EXPECT_TRUE(link->sent.empty());
  device.picked = files(2);
  model->pickAndOffer();
  EXPECT_EQ(link->sent.size(), 1u);
}

TEST(DeviceFilesTest, FileMapsKeepTheirOrderAndRefuseWrongShapes) {
  const QVariantMap a{{"name", "a.txt"}, {"size", qint64(3)}, {"path", "/x/a.txt"}};
  const QVariantMap b{{"name", "b.txt"}, {"size", 5}, {"descriptor", 7}};
  const std::optional<PickedFiles> picked = picked_from(QVariantList{b, a});
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, (PickedFiles{local("b.txt", 5, {}, 7), local("a.txt", 3, "/x/a.txt")}));
  EXPECT_EQ(picked_from(QVariant()), PickedFiles{});
  for (const QVariant& wrong : {QVariant(QVariantList{QVariantMap{{"name", 3}, {"size", 1}}}),
                                QVariant(QVariantList{QVariantMap{{"name", "a"}, {"size", "1"}}}),
                                QVariant(QVariantList{QVariantMap{{"name", "a"}, {"size", 1}, {"path", 2}}}),
                                QVariant(QVariantList{QString("a")}), QVariant(QString("a"))})
    EXPECT_EQ(picked_from(wrong), std::nullopt) << wrong.toString().toStdString();
}

class RecordingFiles final : public FilesChannel {
 public:
  QVariant picked;
  std::vector<bool> accept_drops;
  std::vector<QStringList> revealed;
  std::vector<QVariantList> closed;
  QVariant pick(int) override { return picked; }
  void acceptDrops(bool on) override { accept_drops.push_back(on); }
  void reveal(const QStringList& paths) override { revealed.push_back(paths); }
  void forget() override {}
  void close(const QVariantList& descriptors) override { closed.push_back(descriptors); }
};

TEST(DeviceFilesTest, AMissingDownloadsFolderIsMadeAndOnlyOneThatCannotBeIsNone) {
  test::qt_app();
  QTemporaryDir home;
  RecordingFiles channel;
  QString downloads = home.filePath("Downloads");
  NativeDeviceFiles device(&channel, [&] { return downloads; });
  std::optional<SavePlace> place;
  device.placeFor([&](std::optional<SavePlace> p) { place = p; });
  EXPECT_EQ(place, SavePlace{downloads});
  downloads.clear();
  device.placeFor([&](std::optional<SavePlace> p) { place = p; });
  EXPECT_EQ(place, std::nullopt);

  // The user's folders name a Downloads folder that a fresh account does not have yet.
  const QByteArray config = qgetenv("XDG_CONFIG_HOME"), user_home = qgetenv("HOME");
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("HOME", home.path().toUtf8());
  const auto name_downloads = [&](const QByteArray& path) {
    QFile dirs(home.filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/" + path + "\"\n");
  };
  name_downloads("Incoming/Files");
  EXPECT_EQ(downloads_folder(), home.filePath("Incoming/Files"));
  EXPECT_TRUE(QFileInfo(home.filePath("Incoming/Files")).isDir());
  EXPECT_EQ(downloads_folder(), home.filePath("Incoming/Files"));  // and found the next time
  // Under a plain file nothing can be made.
  QFile blocker(home.filePath("plain"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  name_downloads("plain/Downloads");
  EXPECT_EQ(downloads_folder(), QString());
  qputenv("XDG_CONFIG_HOME", config);
  qputenv("HOME", user_home);
}

TEST(DeviceFilesTest, DropsRevealsAndDiscardsGoThroughTheChannel) {
  test::qt_app();
  RecordingFiles channel;
  NativeDeviceFiles device(&channel, [] { return QString(); });
  std::vector<PickedFiles> dropped;
  emit channel.dropped({QVariantMap{{"name", "a"}, {"size", 1}}});  // no handler yet
  device.setOnDropped([&](PickedFiles f) { dropped.push_back(std::move(f)); });
  emit channel.dropped({});
  emit channel.dropped({QVariantMap{{"name", 1}, {"size", 1}}});
  emit channel.dropped({QVariantMap{{"name", "a"}, {"size", 1}}});
  EXPECT_EQ(dropped.size(), 1u);
  device.setOnDropped({});
  EXPECT_EQ(channel.accept_drops, (std::vector<bool>{true, false}));

  device.discard({local("a", 1)});
  EXPECT_TRUE(channel.closed.empty());
  device.discard({local("a", 1, {}, 4), local("b", 1)});
  EXPECT_EQ(channel.closed, (std::vector<QVariantList>{{4}}));

  device.reveal({"/d/a.txt"});
  EXPECT_EQ(channel.revealed, (std::vector<QStringList>{{"/d/a.txt"}}));

  channel.picked = QVariantList{};
  std::optional<PickedFiles> picked;
  device.pick([&](std::optional<PickedFiles> p) { picked = std::move(p); });
  EXPECT_EQ(picked, PickedFiles{});
  channel.picked = QVariant();
  device.pick([&](std::optional<PickedFiles> p) { picked = std::move(p); });
  EXPECT_EQ(picked, std::nullopt);
}

// Files dragged over the window show the drop hint of the session in front, from the moment they come until they
// are dropped or leave, or the session stops taking drops; a value of the wrong kind reads as not dragging.
TEST(DeviceFilesTest, DraggingReachesTheSessionThatTakesDrops) {
  test::qt_app();
  RecordingFiles channel;
  NativeDeviceFiles device(&channel, [] { return QString(); });
  SessionFiles files(std::make_unique<FakeLink>(), device);
  QSignalSpy changes(&files, &SessionFiles::draggingChanged);
  emit channel.dragging(true);
  EXPECT_FALSE(files.dragging());  // not taking drops yet
  files.takeDrops(true);
  emit channel.dragging(true);
  EXPECT_TRUE(files.dragging());
  emit channel.dragging(QStringLiteral("yes"));
  EXPECT_FALSE(files.dragging());
  emit channel.dragging(true);
  emit channel.dropped({QVariantMap{{"name", "a"}, {"size", 1}}});
  EXPECT_FALSE(files.dragging());
  emit channel.dragging(true);
  files.takeDrops(false);
  EXPECT_FALSE(files.dragging());
  emit channel.dragging(true);
  EXPECT_FALSE(files.dragging());
  EXPECT_EQ(changes.count(), 6);
}

}  // namespace
}  // namespace varno::app
